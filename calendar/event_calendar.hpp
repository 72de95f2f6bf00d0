// The event calendar's routines: scheduling, finding the earliest entries,
// ranking simultaneous entries, taking an entry off with its attributes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "calendar/calendar_list.hpp"
#include "sim/sim_common.hpp"

namespace velk {

class TextOut;

using AttributeArray = Array1<Real, kMaxAttributes>;

// Puts an event on the calendar: it happens dt after TNOW (dt >= 0, else
// processor error 4) and carries the given attributes, attribute 1 first
// (they come back as Attributes(1..n) when NumAttributes is n). The entry
// goes after every entry already on the calendar, so among entries of equal
// time it is found, ranked FIFO and dumped last. Processor errors 5 and 6
// when the memory budget has no room for the entry or its attributes.
void SCHEDUL(std::int16_t code, double dt, std::span<const double> attributes = {});
void SCHEDUL(std::int16_t code, double dt, std::initializer_list<double> attributes);
// SCHEDUL that returns the new entry's pool index, by which the framework
// knows its own entries again at their release (EventCalendar::EntryAt, and
// IndexOnList before REMOVE).
std::uint32_t ScheduleEntry(std::int16_t code, double dt, std::span<const double> attributes = {});

// Finds the earliest event time (1.0E11 for an empty calendar; entries later
// than that are never found) and the entries that share it.
void NEXTEVENTS(Real& t);
// Orders SimultaneousEvents(1..nsim) by the ranking 0 FIFO, 1 LIFO, 2 LEF,
// 3 HEF (processor error 2 when nsim > 100).
void SORT(int ranking);
// Takes entry e off the calendar and returns its code and attributes (zeros
// where it has none); processor error 3 for no entry.
void REMOVE(CalendarEntry* e, std::int16_t& code, AttributeArray& attributes);
// The same for a caller that keeps attributes for REMOVE alone: written
// tells how many of the first places of attributes may hold a value (any
// number outside 0..100 for all of them), and only those are cleared; it
// is set for the next call. Start it at kMaxAttributes.
void REMOVE(CalendarEntry* e, std::int16_t& code, AttributeArray& attributes, int& written);
// Copies an attribute list into attributes, the first node into place
// NumAttributes, the next into NumAttributes - 1 and so on.
void RECOVERATTRIBUTES(const AttributeList& list, AttributeArray& attributes);

// Whether calendars made from now on keep the time index (on by default);
// without it the earliest entries are found by scanning the whole list.
void UseCalendarIndex(bool on);
bool CalendarIndexInUse();

// The calendar back as at program start: destroyed, the memory budget that
// its entries draw on whole again, and the time index in use for the next
// one.
void ResetCalendar();

}  // namespace velk
