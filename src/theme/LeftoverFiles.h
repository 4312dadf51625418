#pragma once

namespace nimbrel {

// Removes the temporary files that saves killed in an earlier run left behind
// (user settings, the dump, the contact cache in the program folder; pictures
// in the image cache folder). Runs once per folder and process: the settings
// load calls it at every start, so the program and every tool tidy up alike.
void RemoveLeftoverTemporaryFiles();

}
