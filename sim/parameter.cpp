/*
 * Keeps a registry of pointers to the live Parameter objects, in the order they were made, and
 * searches it from the front. The run's value itself lives in Sim.XX, so Value reads whatever was
 * last put there.
 */
#include "sim/parameter.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "sim/sim_common.hpp"

namespace velk {

namespace {

// Made on first use, so that parameters a model defines as globals register
// as they are initialised.
std::vector<const Parameter*>& Registry() {
  // Finished inside the first Parameter's constructor, so it is destroyed after the parameters
  // that are globals, and their destructors can still erase themselves from it at program exit.
  static std::vector<const Parameter*> registry;
  return registry;
}

bool InSlots(int slot) { return slot >= 1 && slot <= kMaxEquations; }

}  // namespace

Parameter::Parameter(std::string name, int slot, double defaultValue, std::string description)
    : name_(std::move(name)), slot_(slot), default_(defaultValue), description_(std::move(description)) {
  Registry().push_back(this);
}

Parameter::~Parameter() {
  auto& r = Registry();
  r.erase(std::find(r.begin(), r.end(), this));
}

double Parameter::Value() const { return InSlots(slot_) ? double(Sim.XX(slot_)) : default_; }

void Parameter::RestartRun() {
  if (InSlots(slot_)) Sim.XX(slot_) = default_;
}

void ForEachParameter(const std::function<void(const Parameter&)>& visit) {
  for (const Parameter* p : Registry()) visit(*p);
}

bool AnyParameter() { return !Registry().empty(); }

const Parameter* FindParameter(std::string_view name) {
  for (const Parameter* p : Registry())
    if (p->Name() == name) return p;
  return nullptr;
}

const Parameter* ParameterAtSlot(int slot) {
  for (const Parameter* p : Registry())
    if (p->Slot() == slot) return p;
  return nullptr;
}

}  // namespace velk
