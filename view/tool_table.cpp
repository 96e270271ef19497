#include "view/tool.h"

// Each tool is a file of its own that makes its object; a new tool is one more row here.
std::unique_ptr<Tool> MakePenTool();
std::unique_ptr<Tool> MakeSquareTool();
std::unique_ptr<Tool> MakeFillTool();
std::unique_ptr<Tool> MakeStampCapture();

namespace {

struct ToolRow {
    ToolKind kind;
    std::unique_ptr<Tool> (*make)();
};

constexpr ToolRow kToolTable[] = {
    {ToolKind::Pen, MakePenTool},
    {ToolKind::Square, MakeSquareTool},
    {ToolKind::Fill, MakeFillTool},
};

} // namespace

ToolBox::ToolBox() : capture_(MakeStampCapture()) {
    for (const ToolRow& row : kToolTable)
        tools_.emplace_back(row.kind, row.make());
}
