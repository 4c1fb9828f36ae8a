#pragma once

namespace vesko {

// Makes this process, and the engine's processes it starts, speak Simplified
// Chinese whatever the session's locale: GTK's and the engine's own texts,
// dates, and the SC forms of Han characters where a text names no language.
// Call first thing in main(), before GTK or the engine start and before any
// thread does.
void use_chinese_session();

} // namespace vesko
