// The program's only entry.
int main(int, char**) {
    return 0;
}
