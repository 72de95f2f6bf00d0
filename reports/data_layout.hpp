// The layout of the recorded-data file, the one description that its writer
// and its readers (eco-plot) share. A run's block:
//
//   ;$HEADER
//   ; TITLE: <user name> / <project title> / <MM-DD-YY> / <run>
//   ; Date : ...          ; Time : ...
//   ; DATA DEFINITION     ; Name : ...   ; Unit : ...
//   ; COLUMNS=<count, 4 wide>: FORMAT=ASCII
//   ; HEADER -----Title-----  --Unit-  --Type--  ---Max---  ---Min---
//   ; C0001: <title, 15 wide>  <unit>  REAL ...      one line a column
//   ;$DATA
//   <value> <value> ...                            one line a recording time
//
// Lines end in CR LF; every line of the header starts with ';'.
#pragma once

#include <cstddef>
#include <string_view>

namespace velk::data_layout {

inline constexpr std::string_view kHeaderMark = ";$HEADER";
inline constexpr std::string_view kDataMark = ";$DATA";
inline constexpr std::string_view kCommentMark = ";";
inline constexpr std::string_view kTitleTag = "; TITLE: ";
inline constexpr std::string_view kColumnsTag = "; COLUMNS=";

// A column's line: kColumnTag, its number in kColumnDigits digits, ": ",
// then its title in kTitleWidth characters from kTitleAt on.
inline constexpr std::string_view kColumnTag = "; C";
inline constexpr int kColumnDigits = 4;
inline constexpr std::size_t kColonAt = kColumnTag.size() + kColumnDigits;
inline constexpr std::size_t kTitleAt = kColonAt + 2;
inline constexpr std::size_t kTitleWidth = 15;
// The most columns a run can have, by the number's digits.
inline constexpr int kMaxColumns = 9999;

// A data line's values: fixed, kValueWidth wide with kValueDecimals decimals,
// after two blanks each.
inline constexpr int kValueWidth = 13;
inline constexpr int kValueDecimals = 6;

}  // namespace velk::data_layout
