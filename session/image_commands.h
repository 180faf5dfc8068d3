// The Images menu's commands with their questions and messages: each acts
// on the texture index its context names (the image list's choice, a
// thumbnail's context menu, or the current subframe's image), reads and
// writes picture files through the picture layer, and says in a message
// why nothing changed when it cannot act.
#pragma once

#include <string>
#include <vector>

#include "session/command_registry.h"

namespace qorl {

// The picture files the toolkit's handlers read, for the file dialogs.
extern const char* const kPictureWildcard;

void addPicturesCommand(CommandContext& context);
void replacePictureCommand(CommandContext& context);
void exportPictureCommand(CommandContext& context);
void duplicateImageCommand(CommandContext& context);
void removeImageCommand(CommandContext& context);
void removeUnusedImagesCommand(CommandContext& context);
void selectUsesCommand(CommandContext& context);

// Appends the pictures as Add pictures does; when one cannot be read, says
// so and adds none (false).
bool addPictureFiles(EditorSession& session, CommandHost& host, const std::vector<std::string>& paths);
// Dropped files: a ".sprite" file (the first) is opened as Open does,
// unsaved changes asked about first; otherwise the files are added as
// pictures. False when nothing was taken.
bool dropFiles(EditorSession& session, CommandHost& host, const std::vector<std::string>& paths);

}  // namespace qorl
