// The window's tests as one program, where one program per test file would
// cost a link each (on Windows, of the static Qt): gui_tests NAME [Qt Test
// options] runs the test file NAME (connection_test, ...) as its own program
// would. Each file's QTEST_MAIN is compiled as the function
// kelvo_gui_main_NAME (tests/ui/CMakeLists.txt, tests/windows_tests.cmake).
// On Windows, -fontdir DIR, first among the options, is the folder the
// offscreen platform takes its fonts from: Wine passes no QT_ variable on
// from Linux, QT_QPA_FONTDIR included. There, unless the options name an
// output of their own, Qt Test's log goes to a file and is then copied to
// standard output, where Qt Test's own writing does not arrive under Wine.
#ifdef _WIN32
#include <process.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define KELVO_GUI_TEST(name) int kelvo_gui_main_##name(int argc, char** argv);
#include "gui_tests_table.h"
#undef KELVO_GUI_TEST

namespace {

struct TestFile {
    const char* name;
    int (*run)(int argc, char** argv);
};

const TestFile test_files[] = {
#define KELVO_GUI_TEST(name) {#name, kelvo_gui_main_##name},
#include "gui_tests_table.h"
#undef KELVO_GUI_TEST
};

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        for (const TestFile& file : test_files) {
            if (std::strcmp(argv[1], file.name) != 0) continue;
            int first = 2;
            // The file's own arguments: the program's name, then the options.
            std::vector<char*> args{argv[0]};
#ifdef _WIN32
            if (argc >= 4 && std::strcmp(argv[2], "-fontdir") == 0) {
                ::_putenv_s("QT_QPA_FONTDIR", argv[3]);
                first = 4;
            }
            args.insert(args.end(), argv + first, argv + argc);
            bool own_output = false;
            for (int i = first; i < argc; ++i) own_output = own_output || std::strcmp(argv[i], "-o") == 0;
            const char* temp = std::getenv("TEMP");
            std::string log = std::string(temp ? temp : ".") + "\\kelvo-" + file.name + "-" +
                              std::to_string(::_getpid()) + ".txt";
            std::string log_option = log + ",txt";
            char o[] = "-o";
            if (!own_output) {
                args.push_back(o);
                args.push_back(log_option.data());
            }
            args.push_back(nullptr);
            const int status = file.run(int(args.size()) - 1, args.data());
            if (!own_output) {
                if (std::FILE* in = std::fopen(log.c_str(), "rb")) {
                    char buffer[4096];
                    size_t n = 0;
                    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
                        std::fwrite(buffer, 1, n, stdout);
                    std::fclose(in);
                }
                std::remove(log.c_str());
            }
#else
            args.insert(args.end(), argv + first, argv + argc);
            args.push_back(nullptr);
            const int status = file.run(int(args.size()) - 1, args.data());
#endif
            return status;
        }
    }
    std::fprintf(stderr,
                 "usage: gui_tests NAME [-fontdir DIR, on Windows] [Qt Test options], NAME one of:\n");
    for (const TestFile& file : test_files) std::fprintf(stderr, "  %s\n", file.name);
    return 2;
}
