// The ECO program.
#include "model/eco_model.hpp"
#include "velk.hpp"

int main(int argc, char** argv) { return velk::RunProgram(argc, argv, eco::Model()); }
