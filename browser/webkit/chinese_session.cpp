#include "browser/webkit/chinese_session.h"

#include "browser/webkit/program_folder.h"

#include <glib.h>

#include <clocale>
#include <locale.h>
#include <string>

namespace vesko {

namespace {

constexpr const char* chinese_locale = "zh_CN.UTF-8";
// Built into the C library: UTF-8 without a language, under which gettext
// still follows LANGUAGE (it only ignores LANGUAGE in the plain "C" locale).
constexpr const char* fallback_locale = "C.UTF-8";

bool has_locale(const char* name)
{
    locale_t found = newlocale(LC_ALL_MASK, name, nullptr);
    if (found)
        freelocale(found);
    return found != nullptr;
}

// The machine's own zh_CN.UTF-8 where it has one, else the copy the program
// ships (generated with it), else the fallback: messages are Chinese either
// way, dates and sorting only with a zh_CN locale.
const char* choose_locale()
{
    if (has_locale(chinese_locale))
        return chinese_locale;
    const std::string own = program_folder(VESKO_LOCALE_FOLDER);
    if (!own.empty()) {
        g_setenv("LOCPATH", own.c_str(), TRUE);
        if (has_locale(chinese_locale))
            return chinese_locale;
        g_unsetenv("LOCPATH");
    }
    return fallback_locale;
}

} // namespace

// GTK and the engine take their language from these variables, and the
// engine's web processes inherit them, so they are written here for the
// whole program before either starts; none is read. LOCPATH would send the C
// library elsewhere for its locales. FC_LANG is the language fontconfig
// matches a font family for where the asker names none, which the engine
// never does for a page's families: with the locale's zh-cn there, Debian's
// rules put Noto CJK first for every family (Latin text and punctuation came
// from the CJK font), so it is English, as in an English session. Han
// characters still take their SC forms: the interface's text names its
// language (Pango's, from the locale or LANGUAGE), and pages that name none
// are given Chinese (page_fonts.h).
void use_chinese_session()
{
    g_unsetenv("LOCPATH");
    g_setenv("LC_ALL", choose_locale(), TRUE);
    g_setenv("LANGUAGE", "zh_CN", TRUE);
    g_setenv("FC_LANG", "en", TRUE);
    std::setlocale(LC_ALL, "");
}

} // namespace vesko
