// Pieces shared by the echo and summary reports.
#pragma once

#include <string_view>

#include "base/text_file.hpp"
#include "base/text_format.hpp"
#include "base/version.hpp"

namespace velk {

inline constexpr char kFormFeed[] = "\f";

// The title block: the spaced title, the version line and two empty lines.
inline void TitleBlock(TextOut& out, std::string_view title) {
  out << Blanks(24) << title << kEol;
  out << Blanks(24) << "VELK VERSION " << kVersion << " / OCT 1991 (MS-DOS 3.x+)" << kEol << kEol << kEol;
}

}  // namespace velk
