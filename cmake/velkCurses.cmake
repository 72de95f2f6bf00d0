# The wide-character curses library the screen (velk_ui) links, as the
# imported target velk::curses. FindCurses gives it only as paths of this
# machine, so the framework's build and every project that finds the
# installed package each make the target from their own FindCurses results:
# the installed package names no path of the machine it was built on.
if(NOT TARGET velk::curses)
  add_library(velk::curses INTERFACE IMPORTED)
  set_target_properties(velk::curses PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CURSES_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${CURSES_LIBRARIES}")
endif()
