// Group probe design: accepts groups, renumbers them and picks their probes.
#pragma once

namespace mirovel {

class CMirovelDoc;

void DesignGroupProbes(CMirovelDoc& doc);

}  // namespace mirovel
