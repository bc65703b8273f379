// The stand-alone run-time: runs the program in its own .kesprg section.
int main() { return 0; }
