// The ECO program.
#include "executive/program_entry.hpp"
#include "model/eco_model.hpp"

int main(int argc, char** argv) { return velk::RunProgram(argc, argv, eco::Model()); }
