#include "texts/file_texts.h"

#include <cerrno>
#include <string_view>

#include "base/text_util.h"
#include "texts/text_table.h"

namespace kelvo {

namespace {

struct Words {
    std::string_view chinese;  // UTF-8, full-width punctuation
    std::string_view english;
};

std::string_view in(const Words& words, int language) {
    return language == LanguageChinese ? words.chinese : words.english;
}

// The sentence of each step; {path} and {why} are filled in.
Words step_words(FileStep step) {
    switch (step) {
        case FileStep::None: break;
        case FileStep::Open: return {"无法打开 {path}：{why}", "cannot open {path}: {why}"};
        case FileStep::Read: return {"无法读取 {path}：{why}", "cannot read {path}: {why}"};
        case FileStep::Write: return {"无法写入 {path}：{why}", "cannot write {path}: {why}"};
        case FileStep::WrongSize:
            return {"{path} 有 {size} 字节；舵机文件正好是 32 字节",
                    "{path} holds {size} {bytes}; a servo file holds exactly 32"};
        case FileStep::ReadSettings:
            return {"无法读取设置文件 {path}：{why}", "cannot read the settings file {path}: {why}"};
        case FileStep::WriteSettings:
            return {"无法写入设置文件 {path}：{why}", "cannot write the settings file {path}: {why}"};
        case FileStep::MakeBackups:
            return {"无法创建备份文件夹 {path}：{why}", "cannot make the backups folder {path}: {why}"};
        case FileStep::SettingsKept:
            return {"设置未保存：{path} 在启动时无法读取，保持原样",
                    "the settings were not saved: {path} could not be read at start and is left as it was"};
        case FileStep::WriteLog:
            return {"无法写入支持日志 {path}：{why}；本次运行的记录不全",
                    "cannot write the support log {path}: {why}; lines of this run are missing from it"};
        case FileStep::WriteTrace:
            return {"无法写入跟踪记录 {path}：{why}；本次运行收发的字节不全",
                    "cannot write the trace {path}: {why}; bytes of this run are missing from it"};
    }
    return {};
}

// glibc's own Chinese words for the errno values files and ports give.
struct ErrnoWords {
    int error;
    std::string_view chinese;
};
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

void replace_all(std::string& text, std::string_view key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

}  // namespace

std::string errno_text_in(int error, int language) {
    if (language == LanguageChinese)
        for (const ErrnoWords& w : ChineseErrno)
            if (w.error == error) return std::string(w.chinese);
    return errno_text(error);
}

std::string file_problem_text(const FileProblem& problem, int language) {
    if (!problem.failed()) return {};
    if (problem.why == FileWhy::NotGiven)
        return std::string(in({"没有给出存放备份的文件夹", "no folder is given for the backups"}, language));
    if (problem.why == FileWhy::ReadOnly) {
        std::string text(in({"{path} 是只读文件", "{path} is read-only"}, language));
        replace_all(text, "{path}", shown_text(problem.path));
        return text;
    }
    std::string why;
    switch (problem.why) {
        case FileWhy::Errno: why = errno_text_in(problem.error, language); break;
        case FileWhy::NotRegular:
            why = std::string(in({"不是普通文件", "not a regular file"}, language));
            break;
        case FileWhy::TooLarge:
            why = std::string(in({"大于 {size} 字节", "larger than {size} bytes"}, language));
            break;
        case FileWhy::NotGiven:
        case FileWhy::ReadOnly: break;
    }
    // The path goes in last, so that braces in a file's name stay as they are.
    std::string text(in(step_words(problem.step), language));
    // A stream read only as far as it can tell is longer than a servo file.
    if (problem.step == FileStep::WrongSize && problem.why == FileWhy::TooLarge)
        text = in({"{path} 超过 {size} 字节；舵机文件正好是 32 字节",
                   "{path} holds more than {size} bytes; a servo file holds exactly 32"},
                  language);
    replace_all(text, "{why}", why);
    replace_all(text, "{size}", std::to_string(problem.size));
    replace_all(text, "{bytes}", problem.size == 1 ? "byte" : "bytes");
    // A name's control characters as \xHH: they reach a terminal or a
    // window's line otherwise.
    replace_all(text, "{path}", shown_text(problem.path));
    return text;
}

}  // namespace kelvo
