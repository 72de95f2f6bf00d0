// A C++ program that does nothing: the start-up and exit of a process of
// the same compiler and run-time library, for the start-up figures.
int main() { return 0; }
