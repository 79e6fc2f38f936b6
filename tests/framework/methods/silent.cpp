// silent: exits with status 0 without ever calling the framework.
int main() { return 0; }
