// Number and text pieces for the report file, the data file and the
// console: integers and texts right-justified in a width, reals fixed and
// scientific (rounded half up on their exact value, at most 11 significant
// digits), blanks, and the date and time pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// v in width w (right-justified; a longer number takes the room it needs).
std::string Int(long long v, int w = 0);
// s right-justified in width w.
std::string RightIn(std::string_view s, int w);
// s padded on the right with blanks to w characters (longer texts stay whole).
std::string PadRight(std::string_view s, int w);
// n blanks.
std::string Blanks(int n);
// s without its leading and trailing blanks.
std::string_view TrimBlanks(std::string_view s);
// x fixed in width w with d decimals (0..11; a d outside is taken as the
// nearer end). Any width: a wide field is that many characters.
std::string Fix(double x, int w, int d);
// Fix computed from the exact decimal expansion of x, for any x: the slow
// general way, which Fix takes only for what its fast path cannot hold. The
// two give the same text.
std::string FixExact(double x, int w, int d);
// Appends Fix(x, w, d) to out.
void AppendFix(std::string& out, double x, int w, int d);
// Writes Fix(x, w, d) at out (room for max(w, kMaxFixChars) characters)
// and nothing past it; returns the end of what it wrote.
constexpr int kMaxFixChars = 400;
char* FixTo(char* out, double x, int w, int d);
// Writes two blanks and Fix(v, w, d) for each of the n values at out (room
// for n * (2 + max(w, kMaxFixChars)) characters, nothing is written past
// it): the columns of a data line. Returns the end of the last column; the
// byte there may have been written.
char* FixColumnsTo(char* out, const double* values, std::size_t n, int w, int d);
// x scientific in width w with w-6 significant digits (2..11).
std::string Sci(double x, int w);


// Date pictures of a day number (days since 1 January 1600).
std::string DateMMDDYY(std::int32_t day);
std::string DateMMDDYYYY(std::int32_t day);
// The time picture hh:mm.
std::string TimeHHMM(int hour, int minute);

}  // namespace velk
