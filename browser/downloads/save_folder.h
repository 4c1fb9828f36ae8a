#pragma once

// The folder the save, download and print-to-file dialogs open in: the one
// the user last saved into during this run, else the user's download folder,
// else the home folder; never the folder the program happened to start in.
// Kept in memory only.

#include <string>

namespace vesko {

class SaveFolder {
public:
    std::string current() const;
    // The folder of a file the user chose to save to.
    void remember_file(const std::string& path);

private:
    std::string m_last;
};

} // namespace vesko
