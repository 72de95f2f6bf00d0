// Named model parameters: a value of the model's that lives in one XX slot
// of SimCommon, with a name, a default and a one-line description. Each run's
// initialisation puts the default into its slot (after XX is zeroed, before
// the model's InitHook), so the default holds unless InitHook or the set-up
// (a configuration file, --set, the menu) changes the slot. --set takes the
// name as well as XX(i), --fields lists the parameters, and the results file
// heads a parameter's column with its name. Each parameter enters a registry
// as it is made and leaves it as it goes, as the statistics do; the program
// refuses to start with parameters whose names or slots clash.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "sim/run_state.hpp"

namespace velk {

class Parameter final : public RunState {
 public:
  // velk::Parameter arrivalRate("ArrivalRate", 3, 0.5, "customers arriving a minute, on average");
  Parameter(std::string name, int slot, double defaultValue, std::string description);
  ~Parameter() override;

  const std::string& Name() const { return name_; }
  int Slot() const { return slot_; }
  double Default() const { return default_; }
  const std::string& Description() const { return description_; }

  // The value the run holds now: XX(slot). The default for a slot outside
  // 1 to 100, which the program refuses before any run.
  double Value() const;
  operator double() const { return Value(); }  // NOLINT: reads as the value it names

  // The default into XX(slot).
  void RestartRun() override;

 private:
  std::string name_;
  int slot_;
  double default_;
  std::string description_;
};

// Calls visit with each registered parameter, in the order they were made.
void ForEachParameter(const std::function<void(const Parameter&)>& visit);
// Whether any parameter is registered.
bool AnyParameter();
// The first parameter made with that name, or with that slot; nullptr when
// there is none.
const Parameter* FindParameter(std::string_view name);
const Parameter* ParameterAtSlot(int slot);

}  // namespace velk
