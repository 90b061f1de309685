// What a file problem says to the command line's user: the record in
// English, as kelvo-cli prints it.
#pragma once

#include <string>

#include "base/file_problem.h"
#include "base/language.h"
#include "texts/file_texts.h"

namespace kelvo::testing {

inline std::string said(const FileProblem& problem) { return file_problem_text(problem, LanguageEnglish); }

}  // namespace kelvo::testing
