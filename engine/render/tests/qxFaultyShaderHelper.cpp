// A shader helper for tests that fails when a program asks it to: a source or include holding "qx_test_hang"
// never gets an answer, one holding "qx_test_crash" ends the helper with SIGABRT. Anything else is translated
// as the real helper does.
#include "render/qxShaderHelperServer.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

void FailIfAsked(const std::string& text)
{
    if (text.find("qx_test_crash") != std::string::npos)
        std::abort();
    if (text.find("qx_test_hang") != std::string::npos)
    {
        for (;;)
            pause();
    }
}

} // namespace

int main()
{
    return ServeShaderTranslations(STDIN_FILENO, [](qxShaderStage stage, const std::string& source,
                                                    const qxHLSLTranslator::Defines& defines,
                                                    const qxHLSLTranslator::Includer& includer, std::string& error) {
        FailIfAsked(source);
        const qxHLSLTranslator::Includer checked = [&includer](const std::string& name, std::string& content) {
            const bool found = includer && includer(name, content);
            FailIfAsked(content);
            return found;
        };
        return qxHLSLTranslator::TranslateUncached(stage, source, defines, checked, error);
    });
}
