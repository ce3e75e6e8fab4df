// The program's entry: starts like the console program.
int main() { return 0; }
