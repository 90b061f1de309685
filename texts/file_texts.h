// What went wrong with a file or a folder (base/file_problem.h), in words:
// one line in the language in use, naming the file.
#pragma once

#include <string>

#include "base/file_problem.h"

namespace kelvo {

// The problem as one line in language (0 Chinese, any other English, as
// text_in reads it); "" when there is none.
std::string file_problem_text(const FileProblem& problem, int language);

// The system's words for an errno value in language: in Chinese for the
// values a file or a serial port commonly gives, otherwise (and in English)
// the system's own words ("No such file or directory").
std::string errno_text_in(int error, int language);

}  // namespace kelvo
