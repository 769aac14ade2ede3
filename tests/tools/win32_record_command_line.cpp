// Stands in for Word on Windows: writes its command line, exactly as the system hands
// it over, to the file that ANAIS_RECORD_FILE names. The text goes to a file beside it
// first and is then renamed, so that a reader never sees half of it.
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

int main()
{
    const char* record = std::getenv("ANAIS_RECORD_FILE");
    if (record == nullptr)
        return 2;
    const std::string partial = std::string(record) + ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << ::GetCommandLineA();
        if (!out)
            return 1;
    }
    return ::MoveFileExA(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
