// Placeholder program body until the display demonstration lands.
int main() { return 0; }
