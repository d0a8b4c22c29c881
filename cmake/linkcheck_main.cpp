// The whole engine library is linked around this; it is never run.
int main() { return 0; }
