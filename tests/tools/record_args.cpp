// Stands in for an outside program: writes its arguments, each ended by a NUL byte,
// to the file that ANAIS_RECORD_FILE names.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    const char* record = std::getenv("ANAIS_RECORD_FILE");
    if (record == nullptr)
        return 2;
    std::ofstream out(record, std::ios::binary);
    for (int i = 0; i < argc; ++i)
        out << argv[i] << '\0';
    return out ? 0 : 1;
}
