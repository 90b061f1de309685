/*
 * Makes one line of text from a FileProblem. The step that failed picks the sentence, and the
 * cause picks the words for its {why}; both come from FileTexts, while the words for an errno
 * value come from errno_text_in. Two causes are whole sentences by themselves and skip the step.
 * errno_text_in also stands alone, for callers that have an errno value and no file problem.
 */
#include "texts/file_texts.h"

#include <array>
#include <cerrno>
#include <string_view>

#include "base/text_util.h"
#include "texts/text_row.h"

namespace kelvo {

namespace {

// The sentence of each step, named "FileStep.<step>", with {path} and {why}
// to fill in; the reasons without the system's words, named
// "FileWhy.<why>"; and the unit of a size.
constexpr auto FileTexts = std::to_array<TextRow>({
    {"FileStep.Open", "无法打开 {path}：{why}", "cannot open {path}: {why}"},
    {"FileStep.Read", "无法读取 {path}：{why}", "cannot read {path}: {why}"},
    {"FileStep.Write", "无法写入 {path}：{why}", "cannot write {path}: {why}"},
    {"FileStep.WrongSize", "{path} 有 {size} 字节；舵机文件正好是 32 字节",
     "{path} holds {size} {bytes}; a servo file holds exactly 32 bytes"},
    {"FileStep.ReadSettings", "无法读取设置文件 {path}：{why}",
     "cannot read the settings file {path}: {why}"},
    {"FileStep.WriteSettings", "无法写入设置文件 {path}：{why}",
     "cannot write the settings file {path}: {why}"},
    {"FileStep.MakeBackups", "无法创建备份文件夹 {path}：{why}",
     "cannot make the backups folder {path}: {why}"},
    {"FileStep.SettingsKept", "设置未保存：{path} 在启动时无法读取，保持原样",
     "the settings were not saved: {path} could not be read at start and is left as it was"},
    {"FileStep.WriteLog", "无法写入支持日志 {path}：{why}；本次运行的记录不全",
     "cannot write the support log {path}: {why}; lines of this run are missing from it"},
    {"FileStep.WriteTrace", "无法写入跟踪记录 {path}：{why}；本次运行收发的字节不全",
     "cannot write the trace {path}: {why}; bytes of this run are missing from it"},
    // A stream read only as far as it can tell is longer than a servo file.
    {"FileStep.WrongSize.More", "{path} 超过 {size} 字节；舵机文件正好是 32 字节",
     "{path} holds more than {size} bytes; a servo file holds exactly 32 bytes"},
    {"FileStep.Remove", "无法删除 {path}：{why}", "cannot remove {path}: {why}"},
    {"FileStep.MakeFolder", "无法创建文件夹 {path}：{why}", "cannot make the folder {path}: {why}"},
    {"FileWhy.NotGiven", "没有给出存放备份的文件夹", "no folder is given for the backups"},
    {"FileWhy.ReadOnly", "{path} 是只读文件", "{path} is read-only"},
    {"FileWhy.NotRegular", "不是普通文件", "not a regular file"},
    {"FileWhy.TooLarge", "大于 {size} 字节", "larger than {size} bytes"},
    {"Size.Byte", "字节", "byte"},
    {"Size.Bytes", "字节", "bytes"},
});

// Ties each step to its row's name. A new step needs a case here and a row in FileTexts under the
// same name. There is no default label, so a compiler that warns about unhandled enumerators can
// point out a step left out.
std::string_view row_name(FileStep step) {
    switch (step) {
        case FileStep::None: break;
        case FileStep::Open: return "FileStep.Open";
        case FileStep::Read: return "FileStep.Read";
        case FileStep::Write: return "FileStep.Write";
        case FileStep::WrongSize: return "FileStep.WrongSize";
        case FileStep::ReadSettings: return "FileStep.ReadSettings";
        case FileStep::WriteSettings: return "FileStep.WriteSettings";
        case FileStep::MakeBackups: return "FileStep.MakeBackups";
        case FileStep::SettingsKept: return "FileStep.SettingsKept";
        case FileStep::WriteLog: return "FileStep.WriteLog";
        case FileStep::WriteTrace: return "FileStep.WriteTrace";
        case FileStep::Remove: return "FileStep.Remove";
        case FileStep::MakeFolder: return "FileStep.MakeFolder";
    }
    // Reached for None, which has no sentence.
    return "";
}

// glibc's own Chinese words for the errno values files and ports give.
struct ErrnoWords {
    int error;
    std::string_view chinese;
};
// Searched from the front by errno_text_in. A value without a row here is still worded, by the
// system.
constexpr ErrnoWords ChineseErrno[] = {
    {EPERM, "不允许的操作"},
    {ENOENT, "没有那个文件或目录"},
    {EIO, "输入/输出错误"},
    {ENXIO, "没有那个设备或地址"},
    {EAGAIN, "资源暂时不可用"},
    {ENOMEM, "无法分配内存"},
    {EACCES, "权限不够"},
    {EBUSY, "设备或资源忙"},
    {EEXIST, "文件已存在"},
    {EXDEV, "无效的跨设备链接"},
    {ENODEV, "没有那个设备"},
    {ENOTDIR, "不是目录"},
    {EISDIR, "是一个目录"},
    {EINVAL, "无效的参数"},
    {ENFILE, "系统中打开的文件过多"},
    {EMFILE, "打开的文件过多"},
    {ENOTTY, "对设备不适当的 ioctl 操作"},
    {ETXTBSY, "文本文件忙"},
    {EFBIG, "文件过大"},
    {ENOSPC, "设备上没有空间"},
    {EROFS, "只读文件系统"},
    {EMLINK, "过多的链接"},
    {ENAMETOOLONG, "文件名过长"},
    {ENOTEMPTY, "目录非空"},
    {ELOOP, "符号连接的层数过多"},
#ifdef EDQUOT  // no disk quotas on Windows
    {EDQUOT, "超出磁盘限额"},
#endif
};

}  // namespace

// Chinese comes from the table so that it does not depend on the system's locale or on which
// translations are installed.
std::string errno_text_in(int error, int language) {
    if (language == LanguageChinese)
        for (const ErrnoWords& w : ChineseErrno)
            if (w.error == error) return std::string(w.chinese);
    // English ends here, and so does a Chinese request for a value the table does not hold: a text
    // in another language still says more than a bare number.
    return errno_text(error);
}

std::string file_problem_text(const FileProblem& problem, int language) {
    // An empty text means no problem, so a caller can test the result itself.
    if (!problem.failed()) return {};
    // With no folder given there is no path to name, so this cause is answered before the step's
    // sentence, which would want one.
    if (problem.why == FileWhy::NotGiven) return text_in(FileTexts, "FileWhy.NotGiven", language);
    // The row names the file and says all there is to say, whichever step met it.
    if (problem.why == FileWhy::ReadOnly)
        return fill(text_in(FileTexts, "FileWhy.ReadOnly", language), {{"path", shown_text(problem.path)}});
    // Used in two places: in the reason for a file that is too large and in the sentences about a
    // wrong size.
    const std::string size = std::to_string(problem.size);
    std::string why;
    switch (problem.why) {
        case FileWhy::Errno: why = errno_text_in(problem.error, language); break;
        case FileWhy::NotRegular: why = text_in(FileTexts, "FileWhy.NotRegular", language); break;
        case FileWhy::TooLarge:
            why = fill(text_in(FileTexts, "FileWhy.TooLarge", language), {{"size", size}});
            break;
        // Both have returned above; they are listed so that the switch covers these causes by
        // name.
        case FileWhy::NotGiven:
        case FileWhy::ReadOnly: break;
    }
    // Here the size is a limit that was passed and not the length of the file: with size 32 the
    // line reads "holds more than 32 bytes". Without TooLarge the size is the length itself, and
    // the word after it follows the number: 1 gives "holds 1 byte", 40 gives "holds 40 bytes".
    const bool more = problem.step == FileStep::WrongSize && problem.why == FileWhy::TooLarge;
    // A name's control characters as \xHH: they reach a terminal or a
    // window's line otherwise.
    return fill(text_in(FileTexts, more ? "FileStep.WrongSize.More" : row_name(problem.step), language),
                {{"why", std::move(why)},
                 {"size", size},
                 {"bytes", text_in(FileTexts, problem.size == 1 ? "Size.Byte" : "Size.Bytes", language)},
                 {"path", shown_text(problem.path)}});
}

}  // namespace kelvo
