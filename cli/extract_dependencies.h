#pragma once

struct CommandContext;
struct OutputArguments;

// extract --with-dependencies: each model or map named, as it is stored, with every file its
// loaders read, at their places below the output folder (which exists). With json the summary
// is an object that names the files copied in "files", each as {"path": ...}.
int RunExtractWithDependencies(CommandContext& context, const OutputArguments& parsed, bool json);
