/*
 * Turns the CLI11 definition of the command line into the text of a bash or zsh completion script.
 * commands_of walks the app into a plain table of commands, options and operands, and the
 * generators for both shells render that same table, so a change in how the app is read reaches
 * both scripts. Field names, their choices, COM ports and board names are written into the script
 * as fixed lists when it is made; serial devices and files are looked up by the shell at
 * completion time. Nothing is kept between calls, and run_completion picks the generator and
 * prints its result.
 */
#include "cli/completion.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "editor/editor.h"
#include "editor/field_values.h"
#include "editor/fields.h"
#include "link/boards.h"
#include "session/settings_file.h"

namespace kelvo::cli {

namespace {

// What the words of a value or an operand are, from the name the command
// line gives it in its help (FILE.svo, COMn, BOARD, ...).
enum class Kind {
    Typed,       // completion offers nothing: a number, a hex byte
    Words,       // one of a few words
    ServoFiles,  // *.svo files and folders
    Files,       // any file
    Devices,     // a serial device
    Fields,      // FIELD=VALUE
};

// What can be offered at one place on the command line. words counts only for Kind::Words; name is
// also what zsh shows as the message, and what commands_of uses to recognise a COMMAND operand.
struct Values {
    Kind kind = Kind::Typed;
    std::vector<std::string> words;  // Words
    std::string name;                // as the help names it
};

// An option ready for the scripts: its names already carry their dashes, and values means
// something only when takes_value is set.
struct Option {
    std::vector<std::string> names;  // "-o", "--output"
    std::string help;
    bool takes_value = false;
    Values values;
};

// One command as both generators see it. The order of operands matters, because an operand's index
// becomes the position the script matches on.
struct Command {
    std::string name;  // "" for kelvo-cli itself
    std::string help;
    std::vector<Option> options;
    std::vector<Values> operands;  // in order
    bool repeats = false;          // the last operand may be given any number of times
};

bool ends_with(std::string_view text, std::string_view end) {
    // The length is compared first: with a longer end the subtraction would wrap around and substr
    // would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::vector<std::string> com_ports() {
    std::vector<std::string> out;
    // Ports count from 1 up to and including PortRows, whether or not such a port exists on the
    // machine.
    for (int n = 1; n <= PortRows; ++n) out.push_back("COM" + std::to_string(n));
    return out;
}

std::vector<std::string> board_names() {
    std::vector<std::string> out;
    for (const Board& b : boards()) out.emplace_back(b.name);
    return out;
}

// The help's name of a value says what it is; a check's description after
// it (":..."), were one to have any, is left out.
Values values_of(const CLI::Option& option) {
    std::string name = option.get_type_name();
    // Without a colon, find gives npos and substr keeps the whole name.
    name = name.substr(0, name.find(':'));
    Values v;
    v.name = name;
    if (name == "COMn") {
        v.kind = Kind::Words;
        v.words = com_ports();
    } else if (name == "BOARD") {
        v.kind = Kind::Words;
        v.words = board_names();
    } else if (name == "SHELL") {
        v.kind = Kind::Words;
        for (std::string_view shell : CompletionShells) v.words.emplace_back(shell);
    } else if (name == "PATH") {
        v.kind = Kind::Devices;
    } else if (name == "FIELD=VALUE") {
        v.kind = Kind::Fields;
    } else if (ends_with(name, ".svo")) {
        v.kind = Kind::ServoFiles;
    } else if (name == "FILE" || ends_with(name, ".csv")) {
        v.kind = Kind::Files;
    }
    // A name matched by no branch stays Typed, so a new kind of value completes to nothing until
    // it gets a branch here. COMMAND also leaves as Typed and is replaced later by commands_of.
    return v;
}

// The options of app and of its option groups (nameless subcommands), in
// the order the help lists them; hidden ones (no group) are left out.
void collect_options(const CLI::App& app, Command& command) {
    for (const CLI::Option* o : app.get_options()) {
        if (o->get_group().empty()) continue;
        // An option with a dashed name is handled as an option below; only a purely positional one
        // becomes an operand.
        if (!o->nonpositional()) {
            command.operands.push_back(values_of(*o));
            // Each operand overwrites the flag, so after the walk it describes the last one, which
            // is the only one the scripts let repeat.
            command.repeats = o->get_items_expected_max() > 1;
            continue;
        }
        Option option;
        for (const std::string& s : o->get_snames()) option.names.push_back("-" + s);
        for (const std::string& l : o->get_lnames()) option.names.push_back("--" + l);
        // An option group's own help flag is its command's.
        const bool listed = std::any_of(command.options.begin(), command.options.end(),
                                        [&](const Option& other) { return other.names == option.names; });
        // Names are compared as a whole list, and the first option found wins. The app's own
        // options are collected before those of its groups, so a group's copy is the one dropped.
        if (listed) continue;
        option.help = o->get_description();
        // A plain flag expects at most zero items; anything that can take one or more needs its
        // value completed.
        option.takes_value = o->get_items_expected_max() > 0;
        if (option.takes_value) option.values = values_of(*o);
        command.options.push_back(std::move(option));
    }
    // Groups are walked into the same Command, so their options and operands follow the app's own
    // ones.
    for (const CLI::App* group : app.get_subcommands([](const CLI::App* a) { return a->get_name().empty(); }))
        collect_options(*group, command);
}

// kelvo-cli itself first, then its commands in the help's order.
std::vector<Command> commands_of(const CLI::App& app) {
    // Entry 0 is kelvo-cli itself, with an empty name. The generators rely on that position: zsh
    // treats entry 0 apart and starts its command loops at 1.
    std::vector<Command> out(1);
    collect_options(app, out[0]);
    Values names;
    names.kind = Kind::Words;
    names.name = "command";
    for (const CLI::App* sub :
         app.get_subcommands([](const CLI::App* a) { return !a->get_name().empty(); })) {
        if (sub->get_group().empty()) continue;
        Command c;
        c.name = sub->get_name();
        c.help = sub->get_description();
        collect_options(*sub, c);
        // The name is copied before c is moved into the table on the next line.
        names.words.push_back(c.name);
        out.push_back(std::move(c));
    }
    // Added only after the loop, when the list of names is complete. It makes the command word
    // itself the operand completed while no command has been typed.
    out[0].operands.push_back(names);
    // help COMMAND takes the commands' names.
    for (Command& c : out)
        for (Values& v : c.operands)
            if (v.name == "COMMAND") v = names;
    return out;
}

// Every field with the values it takes where they are few.
struct FieldChoices {
    std::string field;
    // Empty for a field without a short list of values; the scripts then write no case arm for it.
    std::vector<std::string> choices;
};
std::vector<FieldChoices> field_choices() {
    // A default-constructed editor supplies the choices, so they are those of its starting state
    // and not of some opened servo file.
    const Editor ed;
    std::vector<FieldChoices> out;
    for (const FieldControl& f : field_controls()) out.push_back({f.field, field_value_choices(ed, f)});
    return out;
}

// text as one word of the shell, quoted where it must be.
std::string shell_word(std::string_view text) {
    // An empty text counts as not plain, so it becomes '' and stays a word of its own instead of
    // vanishing from the script.
    bool plain = !text.empty();
    for (const char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) ||
              std::string_view("_-+.,/=@%").find(c) != std::string_view::npos))
            plain = false;
    if (plain) return std::string(text);
    std::string out = "'";
    for (const char c : text) {
        // A quote cannot stand inside single quotes, so the string is closed, an escaped quote
        // added and the string reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string shell_words(const std::vector<std::string>& words) {
    std::string out;
    // Testing out for emptiness finds the first word reliably, since shell_word gives at least two
    // quotes even for an empty text.
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + shell_word(w);
    return out;
}

// ---- bash ------------------------------------------------------------------

// The call that completes values of a kind (with cur the word so far).
std::string bash_call(const Values& v) {
    // The result is used in two ways: as a command in an option's case arm, and as the words of
    // the operands array, which the script later runs.
    switch (v.kind) {
        // It must be a word, not nothing: an empty operands array makes the script offer the
        // options, while "return" makes a typed operand offer nothing.
        case Kind::Typed: return "return";
        case Kind::Words: return "_kelvo_cli_offer " + shell_words(v.words);
        case Kind::ServoFiles: return "_kelvo_cli_files svo";
        case Kind::Files: return "_kelvo_cli_files";
        case Kind::Devices: return "_kelvo_cli_devices";
        case Kind::Fields: return "_kelvo_cli_fields";
    }
    return "return";
}

// The helpers take cur from the calling function through bash's dynamic scope and append to
// COMPREPLY. _kelvo_cli_offer ends in return 0 because its last test may fail merely for want of a
// match. A device pattern without a match stays as literal text, hence the -e test.
const char* BashHead = R"(# bash completion for kelvo-cli: its commands and options, the servo's
# fields and their values, the COM ports and the boards.
# Made by "kelvo-cli completion bash" from kelvo-cli's own tables.

# Adds each WORD that begins with $cur.
_kelvo_cli_offer() {
    local word
    for word; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
    done
    return 0
}

# Files and folders; with an EXTENSION only files that end in it.
_kelvo_cli_files() {
    if declare -F _filedir > /dev/null; then
        _filedir "$@"
        return 0
    fi
    compopt -o filenames 2> /dev/null
    local IFS=$'\n'
    if [[ -n $1 ]]; then
        COMPREPLY+=($(compgen -d -- "$cur") $(compgen -f -X "!*.$1" -- "$cur"))
    else
        COMPREPLY+=($(compgen -f -- "$cur"))
    fi
    return 0
}

# The serial devices there are now, else any file.
_kelvo_cli_devices() {
    local device
    for device in /dev/ttyUSB* /dev/ttyACM* /dev/serial/by-id/*; do
        [[ -e $device ]] && _kelvo_cli_offer "$device"
    done
    ((${#COMPREPLY[@]})) || _kelvo_cli_files
    return 0
}

)";

// Builds _kelvo_cli_fields, which splits cur at the first equals sign: boost=12 gives the field
// boost and leaves 12 as the word to complete.
std::string bash_fields() {
    std::string out =
        "# FIELD= for each field; after FIELD=, the values it takes where they are few.\n"
        "_kelvo_cli_fields() {\n"
        "    if [[ $cur == *=* ]]; then\n"
        "        local field=${cur%%=*}\n"
        "        cur=${cur#*=}\n"
        "        case $field in\n";
    std::vector<std::string> names;
    for (const FieldChoices& f : field_choices()) {
        names.push_back(f.field);
        if (!f.choices.empty())
            out += "            " + shell_word(f.field) + ") _kelvo_cli_offer " + shell_words(f.choices) +
                   " ;;\n";
    }
    // Names are matched before the equals sign is added, and only entries from first onward get
    // it: bo finds boost, which becomes boost=. nospace keeps the cursor there for the value.
    out +=
        "        esac\n"
        "        return 0\n"
        "    fi\n"
        "    local first=${#COMPREPLY[@]} i\n"
        "    _kelvo_cli_offer " +
        shell_words(names) +
        "\n"
        "    for ((i = first; i < ${#COMPREPLY[@]}; i++)); do COMPREPLY[i]+==; done\n"
        "    compopt -o nospace 2> /dev/null\n"
        "    return 0\n"
        "}\n\n";
    return out;
}

std::string bash_command_arm(const Command& c) {
    // The root command's arm is '', which matches as long as the scan has found no command word.
    std::string arm = "        " + (c.name.empty() ? std::string("''") : shell_word(c.name)) + ")\n";
    std::string values;
    std::vector<std::string> names;
    for (const Option& o : c.options) {
        for (const std::string& n : o.names) names.push_back(n);
        if (!o.takes_value) continue;
        std::string pattern;
        for (const std::string& n : o.names) pattern += (pattern.empty() ? "" : " | ") + shell_word(n);
        // A Typed value needs no call, as the arm returns anyway. For an option named -o and
        // --output whose value is FILE.svo the arm reads: -o | --output) _kelvo_cli_files svo;
        // return ;;
        const std::string call = o.values.kind == Kind::Typed ? "" : bash_call(o.values) + "; ";
        values.append("                ").append(pattern).append(") ").append(call).append("return ;;\n");
    }
    if (!values.empty()) arm += "            case $prev in\n" + values + "            esac\n";
    arm += "            options=(" + shell_words(names) + ")\n";
    // The operand the cursor is at: those before it that are no option or
    // option value are counted.
    if (!c.operands.empty()) {
        arm += "            case $operand in\n";
        for (size_t i = 0; i < c.operands.size(); ++i) {
            const bool last = i + 1 == c.operands.size();
            // Bash counts operands from 0. A repeating last operand gets *, which catches its own
            // position and all later ones; it must come last, or it would hide the numbered arms.
            const std::string at = last && c.repeats ? "*" : std::to_string(i);
            arm += "                " + at + ") operands=(" + bash_call(c.operands[i]) + ") ;;\n";
        }
        arm += "            esac\n";
    }
    return arm + "            ;;\n";
}

}  // namespace

std::string bash_completion(const CLI::App& app) {
    const std::vector<Command> commands = commands_of(app);
    // The options that take a value, whatever the command: the word after
    // one is its value, no operand.
    std::vector<std::string> valued;
    // Options of all commands are pooled, each name once, because the scan uses one pattern before
    // and after the command word is known.
    for (const Command& c : commands)
        for (const Option& o : c.options)
            if (o.takes_value)
                for (const std::string& n : o.names)
                    if (std::find(valued.begin(), valued.end(), n) == valued.end()) valued.push_back(n);
    std::string valued_pattern;
    for (const std::string& n : valued)
        valued_pattern += (valued_pattern.empty() ? "" : " | ") + shell_word(n);

    std::string out = BashHead + bash_fields();
    // _init_completion is told not to split at = and :, so FIELD=VALUE stays one word. In the
    // fallback, a line ending in a blank gets an empty last word, the one being started.
    // --output=fo is turned into prev --output and cur fo, so the same value arms serve both
    // spellings.
    out += R"(_kelvo_cli() {
    local cur prev words cword
    COMPREPLY=()
    if declare -F _init_completion > /dev/null; then
        _init_completion -n =: || return
    else
        # Without bash-completion: the words up to the cursor, split at blanks.
        local line=${COMP_LINE:0:COMP_POINT}
        read -ra words <<< "$line"
        [[ -z $line || $line == *[[:blank:]] ]] && words+=("")
        cword=$((${#words[@]} - 1))
        cur=${words[cword]}
        prev=
        ((cword > 0)) && prev=${words[cword - 1]}
    fi
    # --option=value
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    fi
    # The command, and how many of its operands come before the cursor.
    local command= operand=0 i
    local -a options=() operands=()
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
)";
    // This arm has to precede -*, which would match the same options without skipping their value.
    // With no such options it is left out, since an empty pattern is a syntax error.
    if (!valued_pattern.empty()) out += "            " + valued_pattern + ") ((i++)) ;;\n";
    // The first word that is no option is the command, and later ones count as operands. After
    // "kelvo-cli diff a.svo " the command is diff and operand is 1, so the arm for its second
    // operand applies.
    out += R"(            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=${words[i]}
                else
                    ((operand++))
                fi
                ;;
        esac
    done
    case $command in
)";
    for (const Command& c : commands) out += bash_command_arm(c);
    // An unknown command offers nothing. Options are offered when the word starts with a dash or
    // no operand belongs at this position; otherwise the stored operand call runs.
    out += R"(        *) return ;;
    esac
    if [[ $cur == -* || ${#operands[@]} -eq 0 ]]; then
        _kelvo_cli_offer "${options[@]}"
        return
    fi
    "${operands[@]}"
}

complete -F _kelvo_cli kelvo-cli
)";
    return out;
}

// ---- zsh -------------------------------------------------------------------

namespace {

// A help text as a completion menu shows it, beside the option or command
// alone: a pointer to the help's footer (" (see below)") points nowhere
// there, and is left out.
std::string without_footer_pointer(std::string_view text) {
    constexpr std::string_view Pointer = " (see below)";
    std::string out(text);
    // The search resumes where the text was erased, so several pointers in one help text are all
    // removed.
    for (size_t at = out.find(Pointer); at != std::string::npos; at = out.find(Pointer, at))
        out.erase(at, Pointer.size());
    return out;
}

// text for inside the brackets of an _arguments word: an option's explanation.
std::string zsh_explanation(std::string_view text) {
    std::string out;
    for (const char c : without_footer_pointer(text)) {
        // An unescaped closing bracket would end the explanation early: "a [b]" becomes "a \[b\]".
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// text for a message or a _describe entry's name: no colon may end it early.
std::string zsh_message(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string zsh_action(const Values& v) {
    switch (v.kind) {
        // To _arguments, a single blank means that a value is required but none can be suggested;
        // only the message appears.
        case Kind::Typed: return " ";
        case Kind::Words: return "(" + shell_words(v.words) + ")";
        // The qualifier (-.) limits matches to regular files, following symbolic links.
        case Kind::ServoFiles: return "_files -g \"*.svo(-.)\"";
        case Kind::Files: return "_files";
        case Kind::Devices: return "_kelvo-cli_devices";
        case Kind::Fields: return "_kelvo-cli_fields";
    }
    return " ";
}

std::string zsh_argument_words(const Command& c, const std::string& indent) {
    std::string out;
    // Each name gets a word of its own with the same explanation and action, so short and long
    // forms both complete.
    for (const Option& o : c.options)
        for (const std::string& n : o.names) {
            std::string word = n + "[" + zsh_explanation(o.help) + "]";
            if (o.takes_value) word += ":" + zsh_message(o.values.name) + ":" + zsh_action(o.values);
            // Two layers of quoting: the escapes inside word are for _arguments, and shell_word
            // then protects the whole from the shell. The continuation goes before each word, so
            // the last one leaves no dangling backslash.
            out += " \\\n" + indent + shell_word(word);
        }
    // The root's operand is the command word, which zsh_completion handles through its own states.
    if (c.name.empty()) return out;
    for (size_t i = 0; i < c.operands.size(); ++i) {
        const bool last = i + 1 == c.operands.size();
        const Values& v = c.operands[i];
        // zsh numbers positions from 1, unlike the bash arms.
        const std::string at = last && c.repeats ? "*" : std::to_string(i + 1);
        out += " \\\n" + indent + shell_word(at + ":" + zsh_message(v.name) + ":" + zsh_action(v));
    }
    return out;
}

// The #compdef line must stay first, as compinit reads it to tie the script to the command. The
// (N) qualifiers make unmatched patterns vanish, so an empty array leads to _files.
const char* ZshHead = R"(#compdef kelvo-cli
# zsh completion for kelvo-cli: its commands and options, the servo's
# fields and their values, the COM ports and the boards.
# Made by "kelvo-cli completion zsh" from kelvo-cli's own tables.

# The serial devices there are now, else any file.
_kelvo-cli_devices() {
    local -a devices
    devices=(/dev/ttyUSB*(N) /dev/ttyACM*(N) /dev/serial/by-id/*(N))
    if (( $#devices )); then
        _wanted devices expl 'serial device' compadd -a devices
    else
        _files
    fi
}

)";

// compset moves everything up to the first equals sign into IPREFIX, so for boost=12 the case sees
// boost and only 12 is completed. A field without choices leaves values empty and shows a message
// instead.
std::string zsh_fields() {
    std::string out =
        "# FIELD= for each field; after FIELD=, the values it takes where they are few.\n"
        "_kelvo-cli_fields() {\n"
        "    local -a expl values\n"
        "    if compset -P 1 '*='; then\n"
        "        case ${IPREFIX%=} in\n";
    std::vector<std::string> names;
    for (const FieldChoices& f : field_choices()) {
        names.push_back(f.field);
        if (!f.choices.empty())
            out += "            " + shell_word(f.field) + ") values=(" + shell_words(f.choices) + ") ;;\n";
    }
    out +=
        "        esac\n"
        "        if (( $#values )); then\n"
        "            _wanted values expl value compadd -a values\n"
        "        else\n"
        "            _message -e values value\n"
        "        fi\n"
        "    else\n"
        "        _wanted fields expl field compadd -S = -q -- " +
        shell_words(names) +
        "\n"
        "    fi\n"
        "}\n\n";
    return out;
}

}  // namespace

std::string zsh_completion(const CLI::App& app) {
    const std::vector<Command> commands = commands_of(app);
    std::string out = ZshHead + zsh_fields();
    // The pattern '*::' narrows words to the arguments from the command on, which is why $words[1]
    // is the command in the argument state. ret stays 1 until some completion succeeds.
    out +=
        "_kelvo-cli() {\n"
        "    local curcontext=$curcontext state state_descr line ret=1\n"
        "    local -A opt_args\n"
        "    _arguments -C" +
        zsh_argument_words(commands[0], "        ") +
        " \\\n"
        "        '1: :->command' \\\n"
        "        '*:: :->argument' && ret=0\n"
        "    case $state in\n"
        "        command)\n"
        "            local -a commands=(\n";
    for (size_t i = 1; i < commands.size(); ++i)
        out += "                " +
               shell_word(zsh_message(commands[i].name) + ":" + without_footer_pointer(commands[i].help)) +
               "\n";
    out +=
        "            )\n"
        "            _describe -t commands 'kelvo-cli command' commands && ret=0\n"
        "            ;;\n"
        "        argument)\n"
        "            curcontext=${curcontext%:*:*}:kelvo-cli-$words[1]:\n"
        "            case $words[1] in\n";
    for (size_t i = 1; i < commands.size(); ++i)
        out += "                " + shell_word(commands[i].name) + ")\n                    _arguments" +
               zsh_argument_words(commands[i], "                        ") +
               " && ret=0\n                    ;;\n";
    // The file is autoloaded as the completion function itself, so it ends by calling the function
    // it has just defined; otherwise the first completion would offer nothing.
    out +=
        "            esac\n"
        "            ;;\n"
        "    esac\n"
        "    return ret\n"
        "}\n\n"
        "_kelvo-cli \"$@\"\n";
    return out;
}

int run_completion(const CLI::App& app, const std::string& shell) {
    Output out;
    // Any shell name other than zsh gets the bash script, so the caller must have checked it
    // against CompletionShells.
    std::string script = shell == "zsh" ? zsh_completion(app) : bash_completion(app);
    // Both generators end their script with a line end, so exactly that character is removed and
    // the script is never empty here.
    script.pop_back();  // line() ends it
    out.line(script);
    return out.finish();
}

}  // namespace kelvo::cli
