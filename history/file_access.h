// The few file calls of the history that differ between platforms. Paths are
// UTF-8; reasons are the system's own texts.
#pragma once

#include <minizip/unzip.h>

#include <cstdio>
#include <string>

// Opens a file for reading bytes; null with errno set when it cannot.
std::FILE* openForReading(const std::string& path);

// Makes `path` as a new, empty file, the way any new file is made (the user's
// umask on Linux). Returns the reason when it cannot, with `exists` telling
// whether something of that name was in the way; empty on success.
std::string createNewFile(const std::string& path, bool& exists);

// Writes what the system holds of the file's contents to the disk.
std::string flushToDisk(const std::string& path);

// Gives the file `from` the name `to` in one step: a file of that name is
// replaced then, and at no moment is there no file under `to`.
std::string replaceFile(const std::string& from, const std::string& to);

void removeFile(const std::string& path);

unsigned long currentProcessId();

// A zip archive opened for reading with minizip; null when it cannot be.
unzFile openArchive(const std::string& path);
