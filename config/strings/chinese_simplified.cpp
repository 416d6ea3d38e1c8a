// Chinese (Simplified): language 2052.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// Each view points at a literal in static storage, so a text found here stays valid for the whole
// run. In 10102 the & makes A the shortcut key when Qt shows the text on a button.
constexpr StringEntry kEntries[] = {
    {10000, u"远程功能"},
    {10001, u"智能移动"},
    {10002, u"绝对"},
    {10003, u"相对"},
    {10004, u"符号链接创建"},
    {10005, u"本地化"},
    {10006, u"选择语言:"},
    {10007, u"其他"},
    {10008, u"裁剪"},
    {10009, u"展开"},
    {10010, u"拼接"},
    {10011, u"外部联接/符号链接"},
    {10012, u"日志记录"},
    {10013, u"常规"},
    {10050, u"硬链接覆盖图标"},
    {10051, u"覆盖图标优先级:"},
    {10052, u"图标"},
    {10053, u"优先级"},
    {10054, u"自定义图标"},
    {10055, u"浏览…"},
    {10056, u"图标::硬链接"},
    {10060, u"联接覆盖图标"},
    {10061, u"图标::联接"},
    {10070, u"符号链接覆盖图标"},
    {10071, u"图标::符号链接"},
    {10083, u"备份"},
    {10086, u"复制模式"},
    {10100, u"Tarnvell 配置"},
    {10101, u"请选择子页面"},
    {10102, u"关于(&A)"},
};

}  // namespace

// 2052 is 0x0804: primary language 4, sublanguage 2.
extern const StringTable kChineseSimplifiedTable{2052, kEntries};

}  // namespace tnv::config
