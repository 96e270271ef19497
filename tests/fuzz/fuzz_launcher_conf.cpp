// launcher.conf from bytes: whatever the file holds, the remembered project is an absolute path
// without a NUL byte, or none; and any such path written is read back as it was.
#include "launcher/remembered_project.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray parsed = ParseRememberedProject(bytes);
    if (!parsed.isEmpty() && (!parsed.startsWith('/') || parsed.contains('\0')))
        std::abort();
    QByteArray folder = '/' + bytes;
    folder.replace('\0', '_');
    if (ParseRememberedProject(RememberedProjectContents(folder)) != folder)
        std::abort();
    return 0;
}
