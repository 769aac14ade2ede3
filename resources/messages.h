// The program's messages in 'pt'. Made by tools/make_artwork.py from disc/conference.toml.
#pragma once

namespace messages {

inline constexpr char WordNeeded[] = "Para visualizar este arquivo \303\251 necess\303\241rio o Aplicativo Word!";
inline constexpr char PdfReaderNeeded[] = "Para visualizar este arquivo \303\251 necess\303\241rio um leitor de PDF!";
inline constexpr char ProgramNeeded[] = "Para visualizar este arquivo \303\251 necess\303\241rio um programa que abra arquivos deste tipo!";

} // namespace messages
