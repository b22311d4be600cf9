/*
 * Maps errno values to short phrases; they are string literals, so the returned view stays valid
 * after the call.
 */
#include "core/FileFailure.h"

#include <cerrno>

namespace terravol {

std::string_view fileFailurePhrase(int systemCode)
{
    switch (systemCode) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘已满";
    case EACCES:
    case EPERM:
    case EROFS:
        return "没有写入权限";
    case ENOENT:
    case ENOTDIR:
        return "文件夹不存在";
    default:
        return {};
    }
}

} // namespace terravol
