// The backups Write keeps: before a Write changes the servo, the block it
// read from the servo is saved as a servo file, so that a Write that fails
// half-way can be undone.
//
// The window keeps them in the user's data folder, named by date, time and
// adapter identity ("2026-12-18T21-05-33_adapter-05.svo"), the newest 200.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/file_problem.h"
#include "editor/config_block.h"

namespace kelvo {

constexpr size_t BackupsKept = 200;

// $XDG_DATA_HOME/kelvo/backups when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/kelvo/backups when HOME is one; empty when neither can
// be told. The arguments are the two variables' values (nullptr when unset).
// A relative value counts as unset.
std::filesystem::path backups_folder(const char* xdg_data_home, const char* home);
// The same from this process's environment; on Windows
// %LOCALAPPDATA%\kelvo\backups (session/user_folders_win32.cpp).
std::filesystem::path backups_folder();

// "2026-12-18T21-05-33_adapter-05.svo", in local time.
std::string backup_name(std::chrono::system_clock::time_point when, uint8_t adapter_id);

struct BackupResult {
    bool ok = false;
    std::filesystem::path file;  // when ok: where the backup went
    FileProblem problem{};       // otherwise: why there is none, naming the file or folder
};

// Writes block into folder (made when missing, each folder for the user
// alone) under backup_name, with a "-2", "-3", ... before ".svo" when that
// name is taken; each name is taken by creating the file exclusively, for
// the user alone, so two programs writing at once never share one. Then
// removes the
// oldest backups beyond keep: oldest by the order they were written in,
// whatever the clock or the time zone did meanwhile (each backup's
// modification time, which a new one gets past every other's), then by the
// time in the name and that number. Only files named as backups are
// removed, and never the one just written. The file is written whole or not
// at all (a program killed in the middle can leave it empty).
BackupResult write_backup(const std::filesystem::path& folder, const ConfigBlock& block, uint8_t adapter_id,
                          std::chrono::system_clock::time_point when, size_t keep = BackupsKept);

// Writes block as the file itself (the command line's --backup FILE).
BackupResult write_backup_file(const std::filesystem::path& file, const ConfigBlock& block);

}  // namespace kelvo
