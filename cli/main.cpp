// kelvo-cli: the servo files and the three transfers from the command line,
// over the same editor, codec, link and transfers as the window.
//
// Every command starts from a fresh editor, exactly as the window has it
// after start-up. Numbers are always read and written with '.', whatever the
// locale, so scripts get the same results everywhere.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "base/text_util.h"
#include "cli/commands.h"
#include "cli/common.h"
#include "cli/completion.h"
#include "cli/help_format.h"
#include "cli/platform.h"
#include "cli/standard_streams.h"
#include "cli/usage_errors.h"
#include "editor/field_values.h"
#include "link/boards.h"

namespace kelvo::cli {
namespace {

// The fields in the order show prints them, indented by two and wrapped to
// at most 76 columns.
std::string field_list() {
    // A row may fill exactly 76 columns: a line of 70 characters still takes a name of 5 (70 + 1 +
    // 5 = 76), while a name of 6 would make 77 and starts the next row. The wrapping is done here
    // because HelpFormatter appends a footer as it is written.
    constexpr size_t Columns = 76;
    std::string out, line = " ";
    for (const FieldControl& f : field_controls()) {
        const std::string name = f.field;
        // An empty row is a single space, so a size above 1 means that a name is already on it.
        // Without that test a name too wide for the limit would first push out a row holding
        // nothing but the space.
        if (line.size() > 1 && line.size() + 1 + name.size() > Columns) {
            out += line + "\n";
            line = " ";
        }
        line += " " + name;
    }
    // The loop writes a row only when the next name overflows it, so the last row is still waiting
    // in line and is added here.
    return out + line + "\n";
}

// Broken into lines by hand, since nothing wraps a footer: text added here has to stay within the
// page's 80 columns by itself. run() joins it to the field list with a blank line between them.
const char* MainFooterTail =
    "Every command starts from the window's defaults (ordinary servo). VALUE is\n"
    "what the window shows: an edit field's text, a list's item text (empty when\n"
    "none is selected), 0 or 1 for a check box, servo or gyro for servo_kind.\n"
    "Decimal numbers always use '.' as the separator, whatever the locale.\n"
    "\n"
    "Exit status: 0 success; 1 a transfer failed, diff or compare found\n"
    "differences, or a write --repeat had a failed Write;\n"
    "2 a usage error, a file that cannot be read or written, or a port that\n"
    "cannot be opened; 130 a transfer stopped by Ctrl+C (143 by SIGTERM, 129 by\n"
    "SIGHUP, which stop write, init and restore as Ctrl+C does).\n"
    "\n"
    "Examples:\n"
    "  kelvo-cli show bench.svo > bench.txt\n"
    "  kelvo-cli show --json bench.svo > bench.json\n"
    "  kelvo-cli encode --values bench.txt -o bench.svo\n"
    "  kelvo-cli encode --from bench.svo servo_kind=gyro boost=1235 -o gyro.svo\n"
    "  kelvo-cli diff bench.svo gyro.svo\n"
    "  kelvo-cli ports\n"
    "  kelvo-cli read --port COM3 -o servo.svo\n"
    "  kelvo-cli compare --port COM3 bench.svo\n"
    "  kelvo-cli write --device /dev/ttyUSB0 --board can --node 1A bench.svo\n"
    "  kelvo-cli write --port COM3 --repeat --log bench.csv bench.svo\n"
    "  kelvo-cli restore --port COM3 before.svo\n"
    "  kelvo-cli help write\n";

// The order promised here is that of field_list(), and both forms are promised as input for encode
// --values. A change in what show prints therefore has to be carried into this text and into
// EncodeFooter.
const char* ShowFooter =
    "Without --json: one FIELD=VALUE a line, in the order of the field list\n"
    "(kelvo-cli --help). With --json: one object\n"
    "  {\"servo_kind\": \"servo\", \"fields\": {\"max_duty\": 82, ..., \"spd\": 0},\n"
    "   \"bytes\": \"00D1D14C...\"}\n"
    "with the edit fields as numbers, the lists as their item texts (null for\n"
    "no item), the check boxes as true or false, and the 32 bytes as hex.\n"
    "\n"
    "Either form is a values file for encode --values. What that would not give\n"
    "back is named in one line on standard error: bits the window does not\n"
    "show (byte 0, the reserved bits, adapter_id in byte 29, a max_duty_1 other\n"
    "than max_duty_2) and values that do not survive being typed in (beyond\n"
    "their range, off their step).\n"
    "\n"
    "With -q nothing is printed, as with grep -q: the exit status alone says\n"
    "whether FILE is a servo file that can be opened (0) or not (2, and the\n"
    "reason is said).\n"
    "\n"
    "Example:\n"
    "  kelvo-cli show --json bench.svo | python3 -m json.tool\n";

// The corrections quoted here (300 becomes 255, 20 becomes 13.0, 615 becomes 612) are fixed text
// and not computed from the fields, so they have to be checked again whenever the range or step of
// one of those fields changes.
const char* EncodeFooter =
    "Each FIELD=VALUE is applied in the order given, as a user would in the\n"
    "window: servo_kind=servo|gyro clicks the radio button; an edit field gets\n"
    "the whole VALUE pasted in at once and is then left, so the window's\n"
    "handlers correct it (pot_sam_times=300 becomes 255, dead_band=20 becomes\n"
    "13.0); a list selects the item whose text is VALUE (an empty VALUE\n"
    "selects none); a check box takes 0 or 1. Only the pulse limits wait:\n"
    "their range runs to and from the neutral, so pulse_lower and pulse_upper\n"
    "are applied after a neutral given later (up to the next servo_kind).\n"
    "\n"
    "Each value stored other than given is named on standard error with what\n"
    "the file then holds (for a field given more than once, its last value),\n"
    "and the file is written all the same, with exit status 0. A VALUE that is\n"
    "no number, for an edit field, keeps the field's value: the default's, or\n"
    "the --from file's (\"neutral=abc is not a number; it keeps 1500\").\n"
    "With --strict, any value that would be stored other than given (brought\n"
    "into its range, moved to the device's step, not a number) is an error:\n"
    "each is named (\"boost=615 would be stored as 612\"), nothing is written\n"
    "and the exit status is 2. With -q they are not named, unless --strict\n"
    "makes them errors.\n"
    "\n"
    "--values FILE applies a file's assignments first, then those given here:\n"
    "what show prints, one FIELD=VALUE a line ('#' comments and blank lines\n"
    "allowed), or what show --json prints (its bytes are not used). The result\n"
    "is saved as the window's Save does and replaces OUT as a whole; -o -\n"
    "writes it to standard output, but not to a terminal unless -f is given.\n"
    "Decimal numbers use '.', whatever the locale.\n"
    "\n"
    "Example:\n"
    "  kelvo-cli encode --values bench.txt neutral=1520 -o bench.svo\n";

// Status 1 stands for a difference here, not for a failure. The command's description, its -q text
// and the main page's list of statuses say the same, and the four have to agree.
const char* DiffFooter =
    "Prints one \"FIELD: IN A -> IN B\" a line for each field that differs, as\n"
    "show prints the values (neutral: 1500 -> 1520), then \"byte N: XX -> YY\"\n"
    "for each byte that differs, byte 0 and the bits no field shows included.\n"
    "With --json: one object of what differs,\n"
    "  {\"servo_kind\": {\"from\": \"servo\", \"to\": \"gyro\"},\n"
    "   \"fields\": {\"boost\": {\"from\": 1000, \"to\": 1235}, ...},\n"
    "   \"bytes\": {\"4\": {\"from\": \"64\", \"to\": \"9A\"}, ...}}\n"
    "with \"from\" as A holds it and \"to\" as B does, each value as show --json\n"
    "has it (servo_kind only when the kinds differ). With -q nothing is\n"
    "printed.\n"
    "\n"
    "Exit status: 0 when the files hold the same bytes, 1 when they differ,\n"
    "2 for a usage error or a file that cannot be read.\n"
    "\n"
    "Example:\n"
    "  kelvo-cli diff bench.svo gyro.svo\n";

// Status 1 covers two cases here, a Write that would change something and a servo that could not
// be read, so the status alone does not tell them apart.
const char* CompareFooter =
    "Reads the servo's block as Read config does and prints what a Write of\n"
    "FILE would change, one \"FIELD: ON THE SERVO -> AFTER THE WRITE\" a line\n"
    "(neutral: 1500 -> 1520), as the window shows the values; then\n"
    "\"adapter_id: 00 -> 05\" when the Write binds an unbound servo to this\n"
    "adapter, and \"byte N: XX -> YY\" for bits that change but that no field\n"
    "shows. The protection settings, which a Write keeps from the servo, are\n"
    "left out, and a last line says so. Nothing is written.\n"
    "\n"
    "With --json: one object, as diff --json gives it from the servo to what\n"
    "the Write would leave, with \"adapter_id\" ({\"from\": \"00\", \"to\": \"05\"})\n"
    "when the Write binds the servo, \"bytes\" for the bits no field shows, and\n"
    "\"kept\", the fields left out. With -q nothing is printed.\n"
    "\n"
    "Exit status: 0 when a Write would change nothing, 1 when it would change\n"
    "something or the servo could not be read, 2 for a usage error, a file\n"
    "that cannot be read or a port that cannot be opened.\n"
    "\n"
    "Example:\n"
    "  kelvo-cli compare --port COM3 bench.svo\n";

// Holds only what is particular to read. port_footer() puts the paragraphs about the port, the
// failures and the logs in front of it, as it does for the other commands that reach the adapter.
const char* ReadFooter =
    "Saves the servo's block to OUT as the window's Save does and prints its\n"
    "fields as show does (with --json, as show --json does). With -o - the\n"
    "block goes to standard output and nothing else; a terminal is refused\n"
    "unless -f is given, as gzip refuses one. With -q nothing is printed but\n"
    "failures.\n";

const char* InitFooter =
    "Initialize sends the whole block, the protection settings included, to\n"
    "the servo in one initialisation message, and binds the servo to this\n"
    "adapter whatever it was bound to before, as the window's Initialize does.\n"
    "A CAN board cannot carry the message: --board can is refused before the\n"
    "port is opened.\n";

// Some numbers here follow from others: 64 hex digits are the 32 bytes of a block at two digits
// each, and the half second is two probe intervals of 0.25 s. The default of 60 s is also named in
// the help of --wait in run(), so both texts change together.
const char* RepeatFooter =
    "--log FILE appends one CSV line per Write (a header first when the file is\n"
    "new): time,servo,port,adapter,result,reason,before, with result ok, failed\n"
    "or cancelled, the reason of a failure, and the servo's block as read just\n"
    "before writing (64 hex digits; empty when the Write failed before). A line\n"
    "that cannot be written (a full disk) is said once, the run goes on, and its\n"
    "exit status is 2; a log that does not end with a line end (a line cut\n"
    "short) goes on on a new line.\n"
    "\n"
    "--repeat writes FILE, then asks \"Connect the next servo and press Enter\n"
    "(q to stop)\" and writes again, until q or the end of the input. A failed\n"
    "Write is shown and logged, and the run goes on. At the end it prints\n"
    "\"N written, M failed\"; the exit status is 1 when any Write failed. With\n"
    "-q neither the questions nor the count are printed: the log and the exit\n"
    "status say what happened.\n"
    "\n"
    "--yes asks nothing, for a bench where a fixture swaps the servos. Before\n"
    "each Write it probes the adapter every 0.25 s: after a Write it first\n"
    "waits until two probes in a row fail (the servo taken out), then until\n"
    "two in a row succeed (the next one in and answering), so a servo must be\n"
    "out for at least half a second. The first servo is written as soon as it\n"
    "answers. An adapter unplugged with its servo is opened again when it is\n"
    "back. --wait SECONDS (default 60) limits each wait; when it passes the run\n"
    "stops, with status 1 if no servo was written or --count was not reached.\n"
    "--count N stops after N servos. Ctrl+C stops the run between servos, or at\n"
    "the end of a Write that has begun, with status 130; SIGTERM and SIGHUP do\n"
    "the same, with 143 and 129.\n"
    "\n"
    "Examples:\n"
    "  kelvo-cli write --port COM3 --repeat --log bench.csv bench.svo\n"
    "  kelvo-cli write --port COM3 --repeat --yes --wait 30 --count 50 \\\n"
    "      --log bench.csv bench.svo\n";

// After the system's own words on what COMn opens (port_mapping_text), in
// one paragraph with them.
const char* PortFailure =
    "On failure the transfer's reason is printed on standard error and the exit "
    "status is 1; a port that cannot be opened gives 2.";

// Shared by read, write, compare, init and restore through port_footer(), so its wording has to
// hold for the commands that change the servo and for those that only read it. Where a sentence is
// true of some commands only, it names them.
const char* PortFooterTail =
    "Ctrl+C stops the transfer at the next pause between commands and exits with\n"
    "130 (\"failed: Cancelled\"). A write that has begun writing runs to its end\n"
    "instead, so that the servo is not left half written. write, init and restore\n"
    "take SIGTERM and SIGHUP (a closed terminal, a lost SSH session) the same\n"
    "way, with the status 143 or 129.\n"
    "\n"
    "Each transfer adds a line to the support log, kelvo.log in\n"
    "$XDG_STATE_HOME/kelvo/ (~/.local/state/kelvo/; %LOCALAPPDATA%\\kelvo\\ on\n"
    "Windows): the time, port, board, adapter, result and reason, as the window\n"
    "adds them. With --trace, or KELVO_TRACE=1 in the environment, every byte\n"
    "sent and received goes with its time to kelvo-trace.log beside it, for a\n"
    "bug report. At 256 KiB (the trace 4 MiB) a file is renamed to *.1 and\n"
    "begun anew. A line that cannot be written to either (a full disk) is said\n"
    "once; for the support log the exit status is then 2, unless a signal\n"
    "stopped the command.\n";

// Has no example of its own, as RepeatFooter follows it on write's page and ends with the examples
// for the whole command.
const char* BackupFooter =
    "--backup saves the servo's block, as read just before the first byte is\n"
    "written, to BACKUP.svo as a whole, and prints \"backup of the servo's block:\n"
    "BACKUP.svo\". When the backup cannot be saved, nothing is written to the\n"
    "servo: the reason goes to standard error and the exit status is 2.\n"
    "BACKUP.svo and LOG.csv may not be FILE itself, nor each other.\n";

// Byte 0 is the one byte of the 32 that is left out, and byte 29 may change with the binding, so
// status 0 does not promise a servo equal to BACKUP in those two bytes.
const char* RestoreFooter =
    "Writes bytes 1-31 of BACKUP to the servo as they are, as the window's\n"
    "Restore does: nothing goes through the editor, so bits it does not show\n"
    "come back too. Only byte 29 (adapter_id) binds the servo to this adapter,\n"
    "as a Write does; a backup made through another adapter says so on\n"
    "standard output. First the adapter is probed and its identity read, and a\n"
    "servo bound to another adapter is refused; every byte is read back. The\n"
    "exit status is 0 only when the servo holds BACKUP's bytes 1-31 so bound,\n"
    "1 when the restore failed (the reason says what the servo now holds), 2\n"
    "for a usage error, a file that is not a servo file or a port that cannot\n"
    "be opened.\n"
    "\n"
    "Example:\n"
    "  kelvo-cli restore --port COM3 before.svo\n";

// The sample entry is split over four lines to fit the page, and the text below it says so because
// the command prints it on one. A new column has to be added to the sample, to the explanation
// and, for --json, to the list of keys.
const char* PortsFooter =
    "One line per device, in device order:\n"
    "  COM1 /dev/ttyUSB0\n"
    "  by-id=/dev/serial/by-id/usb-Silicon_Labs_CP2102_..._0001-if00-port0\n"
    "  usb=10c4:ea60 manufacturer=\"Silicon Labs\"\n"
    "  product=\"CP2102 USB to UART Bridge Controller\" serial=\"0001\" open=yes\n"
    "(all on one line): the COM numbers (1 to 8) that open the device now\n"
    "through the window's mapping, or -; the device file; its stable name\n"
    "under /dev/serial/by-id, or -; the USB vendor:product IDs, or - when no\n"
    "USB device is behind it; manufacturer, product and serial number as the\n"
    "device reports them; open=yes when you may open it, else open=no with the\n"
    "reason and what to do. With --json: an array of objects with the keys com,\n"
    "device, by_id, usb, vendor_id, product_id, manufacturer, product, serial,\n"
    "can_open and why_not (null where there is nothing). No device is opened.\n"
    "For a USB adapter you may not open, standard error also gets the udev rule\n"
    "line that lets the user at the desktop open it.\n";

const char* CompletionFooter =
    "Commands, options, field names and values, COM ports and boards complete\n"
    "with Tab. The package installs both scripts where bash-completion and zsh\n"
    "find them. Without it:\n"
    "  bash: source <(kelvo-cli completion bash)     (in ~/.bashrc)\n"
    "  zsh:  kelvo-cli completion zsh > ~/.zfunc/_kelvo-cli, with\n"
    "        fpath=(~/.zfunc $fpath) before compinit in ~/.zshrc\n";

// COMn with n from 1 up: the number, or 0 when the text is not one.
int com_number(const std::string& text) {
    // Four characters are the least that can hold the prefix and one digit, so a bare COM is
    // refused here. The prefix is taken all in capitals or all in small letters; a mixture such as
    // Com3 gives 0.
    if (text.size() < 4 || (text.compare(0, 3, "COM") != 0 && text.compare(0, 3, "com") != 0)) return 0;
    long long n = 0;
    for (size_t i = 3; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        n = n * 10 + (text[i] - '0');
        // Tested after every digit, so n is at most 0x7FFFFFFF before it is multiplied again and
        // the long long cannot overflow, however many digits are typed. COM2147483647 is the last
        // number accepted; COM2147483648 gives 0.
        if (n > 0x7FFFFFFF) return 0;
    }
    // COM0 comes out as 0 too, the same as text that is no port, which is why the check of --port
    // asks for more than 0. Leading zeros do no harm: COM007 goes 0, 0, 7 and gives 7.
    return static_cast<int>(n);
}

// One or two hexadecimal digits.
bool is_hex_byte(const std::string& text) {
    uint32_t value = 0;
    // The length is tested first, so 001 is refused although its value would fit in a byte. The
    // parsed value is thrown away: the node is kept and passed on as the text that was typed.
    return text.size() <= 2 && parse_hex(text, 0xFF, value);
}

// The port options as typed, before port_args() turns them into PortArgs. The initial values are
// what holds when an option is not given, so they have to match the defaults that
// add_port_options() names in its help texts. Taking the first board's name needs boards() to have
// at least one entry.
struct PortText {
    std::string port;
    std::string device;
    std::string board{boards()[0].name};
    std::string node = "00";
    bool trace = false;
};

constexpr const char* TraceHelp =
    "write every byte sent and received, with its time, to the trace (see below)";

// The footer of a command that reaches the adapter: what the port is, what
// a failure gives and the logs, then the command's own paragraphs, which end
// with its examples.
std::string port_footer(const std::string& own) {
    // PortFailure has no line ends of its own and is joined to the mapping text first, so that
    // help_row wraps the two as one paragraph at 76 columns. The other parts are already broken
    // into lines and are added as they stand, with a blank line before the command's own text.
    return help_row("", std::string(port_mapping_text()) + PortFailure, 0, 76) + "\n" + PortFooterTail +
           "\n" + own;
}

// Declares the same port options on each command that reaches the adapter. The parser keeps
// references to the fields of text and fills them while parsing, so text has to outlive the parse.
// The checks here let port_args() convert the values later without reporting errors.
void add_port_options(CLI::App* sub, PortText& text) {
    // The group is a nameless App to the parser, which is how HelpFormatter finds it. Its
    // description becomes the heading "Where the adapter is (give one):", and because the group
    // requires an option, the usage line shows (--port COMn | --device PATH) instead of counting
    // the two under [OPTIONS].
    CLI::Option_group* where = sub->add_option_group("adapter", "where the adapter is (give one)");
    where->add_option("--port", text.port, "COM port number, through the window's mapping")
        ->type_name("COMn")
        ->check(CLI::Validator(
            [](std::string& value) {
                // A validator answers with an empty string for a value it accepts and with the
                // error text for one it refuses. The number itself is not kept here; port_args()
                // works it out again from the same text.
                return com_number(value) > 0 ? std::string()
                                             : "takes COMn with n from 1 up, not '" + value + "'";
            },
            "", "COM port"));
    where->add_option("--device", text.device, "serial device path")
        ->type_name("PATH")
        ->check(CLI::Validator(
            [](std::string& value) { return value.empty() ? std::string("takes a path") : std::string(); },
            "", "device path"));
    where->require_option(1);
    // The names come from boards(), so a new board appears in the help and among the accepted
    // values without a change here.
    std::vector<std::string> board_names;
    for (const Board& b : boards()) board_names.emplace_back(b.name);
    std::string words;
    // Joins the names as a sentence would: nothing before the first, " or " before the last, ", "
    // before those between. Three names A, B and C give "A, B or C", two give "A or B", and a
    // single one stands alone.
    for (size_t i = 0; i < board_names.size(); ++i)
        words += (i == 0 ? "" : i + 1 == board_names.size() ? " or " : ", ") + board_names[i];
    // A transform may replace the typed text before it is stored, which a check may not, so
    // text.board receives whatever one_of makes of the word. port_args() then looks up that stored
    // text.
    sub->add_option("--board", text.board, "board type: " + words + " (default " + board_names[0] + ")")
        ->type_name("BOARD")
        ->transform(one_of(board_names));
    sub->add_option("--node", text.node, "CAN node address, hex (default 00; used by --board can)")
        ->type_name("HH")
        ->check(CLI::Validator(
            [](std::string& value) {
                // The hex digits are checked as text whatever the board is, so a bad --node is a
                // usage error even when --board can is not given.
                return is_hex_byte(value) ? std::string()
                                          : "takes a hex byte (00 to FF), not '" + value + "'";
            },
            "", "hex byte"));
    // The same switch can also stand before the command's name, where it fills a variable of
    // run(); the two are joined after parsing.
    sub->add_flag("--trace", text.trace, TraceHelp);
}

// Meant for after a successful parse: by then exactly one of port and device holds text, since the
// option group requires one and both checks refuse an empty value.
PortArgs port_args(const PortText& text) {
    PortArgs args;
    // With --device the port text is empty, and com_number keeps the value PortArgs starts with
    // instead of being set to 0.
    if (!text.port.empty()) args.com_number = com_number(text.port);
    args.device = text.device;
    const Board* board = board_named(text.board);
    // board_named() can answer with nullptr. The first board then stands in, the same one PortText
    // starts with, so there is no null pointer to follow here.
    args.board_index = board != nullptr ? board->row : boards()[0].row;
    args.node = text.node;
    args.trace = text.trace;
    return args;
}

// Returns the option so that a caller can add rules to it: show, diff, read and compare make it
// exclude their --json, while init and restore have no --json and drop the result. encode and
// write declare -q themselves, since theirs is stored in their own options struct.
CLI::Option* add_quiet(CLI::App* sub, Printing& printing, const std::string& what) {
    return sub->add_flag("-q,--quiet", printing.quiet, what);
}

// Every value the parser fills, apart from the global --trace and completion's SHELL. Commands
// share members, file for example being FILE of show, write, compare and init and BACKUP of
// restore. That works because one run parses exactly one command, so no two of them write to the
// same member.
struct Args {
    std::string file;
    std::string from;
    std::vector<std::string> assignments;
    std::string out;
    std::string a, b;
    std::string values;
    Printing printing;
    EncodeOptions encode;
    bool force = false;
    std::string sys_root, dev_root;
    WriteOptions write;
    PortText port;
    std::string topic;  // help's COMMAND
};

// kelvo-cli help [COMMAND]: the page of kelvo-cli, or of COMMAND, as --help
// prints it.
int run_help(const CLI::App& app, const std::string& topic) {
    // With no topic the page is the program's own and the name stays as it is. Otherwise page is
    // cleared before the search, so that a nullptr after it means that no command matched.
    const CLI::App* page = &app;
    std::string name = app.get_name();
    if (!topic.empty()) {
        page = nullptr;
        // The same filter HelpFormatter uses for its list of commands: option groups have no name
        // and hidden commands have no group, so help knows just the commands that the main page
        // shows.
        for (const CLI::App* sub : app.get_subcommands(
                 [](const CLI::App* a) { return !a->get_name().empty() && !a->get_group().empty(); }))
            if (sub->get_name() == topic) page = sub;
        if (page == nullptr) {
            // The parser takes any word as COMMAND, so an unknown one is noticed only here. It
            // ends with the usage status, as an unknown command on the command line does.
            print_error("help: " + unknown_command_text(app, topic) + "; see " + name + " --help");
            return ExitUsage;
        }
        // The usage line starts with this name, so the page of write has to be asked for as
        // "kelvo-cli write" to match what --help prints.
        name += " " + topic;
    }
    std::string text = page->get_formatter()->make_help(page, name, CLI::AppFormatMode::Normal);
    if (!text.empty() && text.back() == '\n') text.pop_back();  // line() ends it
    Output out;
    out.line(text);
    return out.finish();
}

// Declares the whole command line, parses it and hands over to the one command that was given,
// whose result is the exit status. The order matters: a command copies the formatter, the help
// flag and the footer from app at the moment it is added, so what commands should share is set
// before the first of them and the main page's footer after the last.
int run(int argc, char** argv) {
    CLI::App app{
        "Kelvo servo configuration from the command line. kelvo-cli help COMMAND, or "
        "kelvo-cli COMMAND --help, prints a command's own help."};
    app.name("kelvo-cli");
    // Set before the commands, which take both from here.
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag("--version", std::string("kelvo-cli ") + KELVO_VERSION,
                         "print the version and exit");
    // Exactly one command has to be given; none at all is a parse error and ends with ExitUsage.
    // The chain of parsed() tests at the end and the members shared in Args rely on this.
    app.require_subcommand(1);
    // The parser's errors in kelvo-cli's own words.
    app.failure_message([](const CLI::App* a, const CLI::Error& e) { return usage_error_text(*a, e); });
    bool trace = false;
    // Makes kelvo-cli --trace read work as well as kelvo-cli read --trace. Before a command that
    // does not use the port, such as show, the flag is accepted and has no effect.
    app.add_flag("--trace", trace,
                 "for the transfers: every byte sent and received to the trace (see read --help)");

    // The options below are bound to these members by reference, so args has to be declared before
    // them and stay alive until the chosen command has run.
    Args args;
    Printing& printing = args.printing;

    CLI::App* show = app.add_subcommand("show", "Print the fields of a servo file, one FIELD=VALUE a line.");
    show->add_option("FILE", args.file, "servo file (.svo)")->required()->type_name("FILE.svo");
    CLI::Option* show_json =
        show->add_flag("--json", printing.json, "print one JSON object instead (see below)");
    // Quiet and JSON output together are a usage error. The exclusion works in both directions, so
    // declaring it on one of the two options is enough.
    add_quiet(show, printing, "print nothing: the exit status says whether FILE can be opened")
        ->excludes(show_json);
    show->footer(ShowFooter);

    CLI::App* encode =
        app.add_subcommand("encode", "Save a servo file from the defaults or a file, with fields changed.");
    // The option itself is kept, not only its text, because its count() later tells whether --from
    // was given at all; run_encode then gets nullptr for an absent one instead of an empty name.
    // --values is handled the same way.
    CLI::Option* from =
        encode->add_option("--from", args.from, "start from this servo file instead of the defaults")
            ->type_name("FILE.svo");
    CLI::Option* values =
        encode->add_option("--values", args.values, "apply this file's FIELD=VALUE lines or JSON first")
            ->type_name("FILE");
    // The vector gathers the assignments in the order typed, which the footer promises to follow.
    // As it takes many values and is not required, the usage line shows it as [FIELD=VALUE...].
    encode->add_option("FIELD=VALUE", args.assignments, "fields to set, in order")->type_name("FIELD=VALUE");
    encode->add_option("-o,--output", args.out, "servo file to write (- for standard output)")
        ->required()
        ->type_name("OUT.svo");
    encode->add_flag("--strict", args.encode.strict,
                     "write nothing when a value would be stored other than given");
    // Stored in the encode options rather than in printing, because run_encode is given only
    // those. It may be combined with --strict, in which case the refused values are named all the
    // same.
    encode->add_flag("-q,--quiet", args.encode.quiet, "say nothing of values stored other than given");
    encode->add_flag("-f,--force", args.encode.force,
                     "with -o -: write to standard output even on a terminal");
    encode->footer(EncodeFooter);

    CLI::App* diff = app.add_subcommand(
        "diff", "Show the fields and the bytes that differ between two servo files (exit status 1 if any).");
    diff->add_option("A", args.a, "first servo file")->required()->type_name("A.svo");
    diff->add_option("B", args.b, "second servo file")->required()->type_name("B.svo");
    CLI::Option* diff_json =
        diff->add_flag("--json", printing.json, "print one JSON object instead (see below)");
    add_quiet(diff, printing, "print nothing: the exit status says whether the files differ")
        ->excludes(diff_json);
    diff->footer(DiffFooter);

    CLI::App* read = app.add_subcommand(
        "read", "Read config: read the servo's block into OUT and print its fields as show does.");
    add_port_options(read, args.port);
    read->add_option("-o,--output", args.out, "servo file to write (- for standard output)")
        ->required()
        ->type_name("OUT.svo");
    CLI::Option* read_json =
        read->add_flag("--json", printing.json, "print the fields as one JSON object, as show --json does");
    add_quiet(read, printing, "print nothing but failures")->excludes(read_json);
    // A separate member from encode's force: run_read takes it as an argument of its own, while
    // run_encode finds its one in EncodeOptions.
    read->add_flag("-f,--force", args.force, "with -o -: write to standard output even on a terminal");
    read->footer(port_footer(ReadFooter));

    CLI::App* write = app.add_subcommand(
        "write", "Write config: open FILE as the window does and write it to the servo, with read-back.");
    add_port_options(write, args.port);
    write->add_option("FILE", args.file, "servo file (.svo)")->required()->type_name("FILE.svo");
    // Shared by --backup and --log. It looks only at the text, refusing an empty one and the name
    // of standard output, and does not touch the file; whether the file can be written shows only
    // when the command runs.
    const CLI::Validator a_path(
        [](std::string& value) {
            if (value.empty()) return std::string("takes a path");
            if (is_standard_stream(value)) return std::string("takes a file, not standard output (-)");
            return std::string();
        },
        "", "path");
    // Kept in a variable because --repeat, declared further down, has to name it in its exclusion.
    CLI::Option* backup =
        write
            ->add_option("--backup", args.write.backup,
                         "save the servo's block to this file before writing; not with --repeat (see below)")
            ->type_name("BACKUP.svo")
            ->check(a_path);
    write->add_option("--log", args.write.log, "append a CSV line per Write to this file (see below)")
        ->type_name("LOG.csv")
        ->check(a_path);
    // Declared before --yes, --wait and --count, which all name it as needed: any of them without
    // --repeat is a usage error, found before a port is opened.
    CLI::Option* repeat = write
                              ->add_flag("--repeat", args.write.repeat,
                                         "write servo after servo; not with --backup (see below)")
                              ->excludes(backup);
    write->add_flag("--yes", args.write.yes, "with --repeat: ask nothing, wait for the probe instead")
        ->needs(repeat);
    // The limits 1 and 86400 (24 hours) stand twice, in the text and in the check, and have to be
    // changed together. The same holds for the limits of --count.
    write
        ->add_option("--wait", args.write.wait_seconds,
                     "with --repeat --yes: how long to wait for a servo, 1 to 86400 s (default 60)")
        ->type_name("SECONDS")
        ->check(whole_number(1, 86400))
        ->needs(repeat);
    write->add_option("--count", args.write.count, "with --repeat: stop after N servos, 1 to 1000000")
        ->type_name("N")
        ->check(whole_number(1, 1000000))
        ->needs(repeat);
    // write keeps its own quiet flag in WriteOptions, since run_write is given no Printing.
    write->add_flag("-q,--quiet", args.write.quiet, "print nothing but failures");
    // Each of the two texts ends with a line end, so the one added between them makes the blank
    // line that separates the paragraphs.
    write->footer(port_footer(std::string(BackupFooter) + "\n" + RepeatFooter));

    CLI::App* compare = app.add_subcommand(
        "compare", "Read the servo and print what a Write of FILE would change (exit status 1 if anything).");
    add_port_options(compare, args.port);
    compare->add_option("FILE", args.file, "servo file (.svo)")->required()->type_name("FILE.svo");
    CLI::Option* compare_json =
        compare->add_flag("--json", printing.json, "print one JSON object instead (see below)");
    add_quiet(compare, printing, "print nothing: the exit status says whether a Write would change anything")
        ->excludes(compare_json);
    compare->footer(port_footer(CompareFooter));

    CLI::App* init = app.add_subcommand(
        "init", "Initialize: open FILE as the window does and send it to the servo as one block.");
    add_port_options(init, args.port);
    init->add_option("FILE", args.file, "servo file (.svo)")->required()->type_name("FILE.svo");
    add_quiet(init, printing, "print nothing but failures");
    init->footer(port_footer(InitFooter));

    CLI::App* restore = app.add_subcommand(
        "restore", "Restore: put a backup back on the servo byte for byte, with read-back.");
    add_port_options(restore, args.port);
    // Bound to the same member as FILE of the other commands. The name BACKUP only changes what
    // the help page and the messages call it.
    restore->add_option("BACKUP", args.file, "the servo's block as kept before a Write (.svo)")
        ->required()
        ->type_name("BACKUP.svo");
    add_quiet(restore, printing, "print nothing but failures");
    restore->footer(port_footer(RestoreFooter));

    CLI::App* ports = app.add_subcommand(
        "ports", "List every serial device that could be an adapter, with the COM numbers that open it.");
    ports->add_flag("--json", printing.json, "print one JSON array instead (see below)");
    // Folder trees standing in for /sys and /dev, for the tests.
    ports->add_option("--sys-root", args.sys_root)->group("");
    // An empty group hides an option: HelpFormatter leaves out whatever has no group, while the
    // parser still accepts it. The same goes for --sys-root above.
    ports->add_option("--dev-root", args.dev_root)->group("");
    ports->footer(PortsFooter);

    CLI::App* completion = app.add_subcommand(
        "completion", "Print the completion script for bash or zsh (the package installs both).");
    std::string shell;
    // Copied into a vector of strings for one_of, so the accepted words follow CompletionShells.
    // The descriptions that say "bash or zsh" are plain text and have to be changed by hand when
    // that list grows.
    std::vector<std::string> shells(CompletionShells.begin(), CompletionShells.end());
    completion->add_option("SHELL", shell, "bash or zsh")
        ->required()
        ->type_name("SHELL")
        ->transform(one_of(shells));
    completion->footer(CompletionFooter);

    CLI::App* help = app.add_subcommand("help", "Print the help of kelvo-cli, or of one of its commands.");
    // Not required: without it topic stays empty and run_help prints the main page.
    help->add_option("COMMAND", args.topic, "the command whose help to print")->type_name("COMMAND");
    help->footer("kelvo-cli help write prints what kelvo-cli write --help prints.\n");

    // Last, so that no command takes it as its own.
    app.footer("Fields (as show prints them, in this order):\n" + field_list() + "\n" + MainFooterTail);

    try {
        // The parser reports by exceptions, and not only errors: a request for help or for the
        // version leaves parse() the same way. The handlers for those come first because their
        // types derive from ParseError; placed after it, kelvo-cli --help would end as a usage
        // error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // exit() prints the page that was asked for and returns 0, which is passed on as the
        // program's status.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Called only for its printing, which goes through the failure message set above. The
        // parser's own error codes are dropped, so that every usage error ends with the one status
        // the help page documents.
        app.exit(e);
        return ExitUsage;
    }

    // Either place of --trace switches it on. This has to come before the calls of port_args()
    // below, which copy the flag.
    args.port.trace = args.port.trace || trace;
    if (show->parsed()) return run_show(args.file, printing);
    // run_encode receives pointers into args, or nullptr for an option that was not given, so it
    // can tell a missing --from or --values from any text typed for it.
    if (encode->parsed())
        return run_encode(from->count() > 0 ? &args.from : nullptr,
                          values->count() > 0 ? &args.values : nullptr, args.assignments, args.out,
                          args.encode);
    if (diff->parsed()) return run_diff(args.a, args.b, printing);
    if (read->parsed()) return run_read(port_args(args.port), args.out, printing, args.force);
    // No printing argument here, unlike read and compare: -q travels inside args.write together
    // with the backup, log and repeat settings.
    if (write->parsed()) return run_write(port_args(args.port), args.file, args.write);
    if (compare->parsed()) return run_compare(port_args(args.port), args.file, printing);
    if (init->parsed()) return run_init(port_args(args.port), args.file, printing.quiet);
    if (restore->parsed()) return run_restore(port_args(args.port), args.file, printing.quiet);
    if (ports->parsed()) return run_ports(printing.json, args.sys_root, args.dev_root);
    // Takes the finished parser as well as the shell's name, so it has to run after every command
    // and option has been declared.
    if (completion->parsed()) return run_completion(app, shell);
    if (help->parsed()) return run_help(app, args.topic);
    // Not reached as long as each command has its line above, since parsing already insists on one
    // command. A command added without such a line would end here with the usage status.
    return ExitUsage;
}

}  // namespace
}  // namespace kelvo::cli

int main(int argc, char** argv) {
    try {
        // args owns the text and the pointers below lead into it, so it must not be changed or
        // resized once they have been taken, and both have to live until run() returns.
        std::vector<std::string> args = kelvo::cli::utf8_arguments(argc, argv);
        std::vector<char*> pointers;
        pointers.reserve(args.size() + 1);
        for (std::string& arg : args) pointers.push_back(arg.data());
        // Ends the array as C's argv does, with a null pointer after the last argument. It is not
        // counted: run() gets args.size(), so three arguments make an array of four.
        pointers.push_back(nullptr);
        return kelvo::cli::run(static_cast<int>(args.size()), pointers.data());
    } catch (const std::exception& e) {
        // The last stop for exceptions that no command handled. Without it the program would be
        // aborted by the runtime; so it says what went wrong and ends with an ordinary exit
        // status.
        kelvo::cli::print_error(std::string("unexpected error: ") + e.what());
    } catch (...) {
        kelvo::cli::print_error("unexpected error");
    }
    // Reached only after one of the handlers above, as a normal run returns from inside the try
    // block.
    return kelvo::cli::ExitUsage;
}
