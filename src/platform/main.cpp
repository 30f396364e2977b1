// The application window arrives with the GTK shell; until then the program only builds.
int main()
{
    return 0;
}
