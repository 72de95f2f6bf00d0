// Prompt windows for one value at a time, and pick lists of coded values.
// Each gives back the value it was handed when the user escapes.
#pragma once

#include <string>
#include <string_view>

namespace velk {

std::string AskString(int row, int col, int maxLength, std::string_view current, std::string_view title,
                      std::string_view prompt);
// As AskString, also telling whether the edit ended with Enter.
std::string AskString(int row, int col, int maxLength, std::string_view current, std::string_view title,
                      std::string_view prompt, bool& entered);
double AskReal(int row, int col, double low, double high, double current, std::string_view title,
               std::string_view prompt);
long AskInteger(int row, int col, long low, long high, long current, std::string_view title, std::string_view prompt);
bool AskYesNo(int row, int col, char yes, char no, bool current, std::string_view title, std::string_view prompt);

// A one-line message on the bottom row, shown until a key is pressed; the
// row is then as it was.
void ShowMessageLine(std::string_view text);

int PickPriority(int row, int col, int current);
int PickVarKind(int row, int col, int current, int count);
int PickDirection(int row, int col, int current);

// Widths of the prompt windows' inner part, from the prompt length p.
int AskStringWidth(int p, int col, int maxLength);
int AskRealWidth(int p, int col);
int AskIntegerWidth(int p, int col, long high);
int AskYesNoWidth(int p, int col);
// The digits of AskInteger's field for a high bound.
int IntegerFieldWidth(long high);
// The text an AskReal edit starts from.
std::string AskRealText(double value);

}  // namespace velk
