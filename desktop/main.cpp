// The program's entry; the host loop lands here shortly.
int main() { return 0; }
