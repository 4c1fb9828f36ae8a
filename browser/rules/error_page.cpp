/*
 * Builds the error page a pane shows when a load fails, as one HTML string. Its head allows only
 * inline style, and the headline is used as both the title and the heading. The page then shows
 * the address as the Address box shows it, cut short and escaped, followed by a Chinese
 * explanation of the failure. The engine's detail appears in small print only when its translation
 * reads as Chinese.
 */
#include "browser/rules/error_page.h"

#include "browser/rules/address_display.h"
#include "browser/rules/chinese_text.h"
#include "browser/rules/display_text.h"
#include "browser/rules/library_messages.h"

namespace vesko {

namespace {

// Each named failure except Other has its own sentence. Other, and any value the switch does not
// name, breaks out to the general sentence after it.
const char* explanation(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::HostNotFound:
        return "找不到该服务器。请检查地址是否拼写正确，以及网络连接是否正常。";
    case LoadFailure::ConnectionRefused:
        return "服务器拒绝了连接。该网站可能暂时无法访问，请稍后再试。";
    case LoadFailure::TimedOut:
        return "服务器响应时间过长。请稍后再试。";
    case LoadFailure::ConnectionLost:
        return "网页还没有传完，与服务器的连接就中断了。请稍后再试。";
    case LoadFailure::NetworkUnreachable:
        return "无法通过网络到达该服务器。请检查网络连接是否正常。";
    case LoadFailure::BadResponse:
        return "服务器的回应无法识别，网页不能显示。";
    case LoadFailure::TooManyRedirects:
        return "该网页不断转向其他地址，无法打开。网站的设置可能有误，请稍后再试。";
    case LoadFailure::FileNotFound:
        return "找不到该文件或文件夹。请检查路径是否正确，以及它是否已被移动或删除。";
    case LoadFailure::AccessDenied:
        return "没有读取该文件或文件夹的权限。";
    case LoadFailure::Certificate:
        return "该网站的安全证书不受信任，为保护您的信息，已拒绝连接。网页内容没有显示。";
    case LoadFailure::SecureConnection:
        return "无法与该网站建立安全连接，网页内容没有显示。该网站的安全证书可能不受信任。";
    case LoadFailure::UnsupportedScheme:
        return "本浏览器不能显示这种地址。";
    case LoadFailure::TypedScript:
        return "为了安全，地址栏不运行脚本（javascript: 地址）。网页可能借此诱导您运行有害的代码。";
    case LoadFailure::Malformed:
        return "该地址的格式不正确，请检查后重新输入。";
    case LoadFailure::Offline:
        return "浏览器处于脱机状态，没有访问网络。";
    case LoadFailure::ProcessGone:
        return "显示该网页的进程意外终止。请刷新或打开其他地址。";
    case LoadFailure::Other:
        break;
    }
    return "打开该网页时出错。";
}

} // namespace

// The two secure-connection failures share one headline and a crashed process has its own. Every
// other failure, Other included, gets the general one.
const char* load_failure_headline(LoadFailure failure)
{
    switch (failure) {
    case LoadFailure::Certificate:
    case LoadFailure::SecureConnection:
        return "连接不安全";
    case LoadFailure::ProcessGone:
        return "网页已崩溃";
    default:
        return "无法打开网页";
    }
}

// Five characters become entities. Every other byte, UTF-8 continuation bytes included, is copied
// as it is, so Chinese text passes through whole. The reserve is only a starting size; escaping
// can grow the string past it.
std::string html_escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string error_page_html(LoadFailure failure, const std::string& address, const std::string& detail)
{
    // Very long addresses are shortened on the page only; the Address box keeps
    // the whole text.
    constexpr std::size_t shown_limit = 2048;
    // The shortened display form still comes from the failing address, so it is escaped below like
    // any other outside text.
    const std::string shown = displayable_text(display_address(address), shown_limit);

    std::string html;
    html += "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
            "<title>";
    html += load_failure_headline(failure);
    html += "</title><style>"
            "body{font-family:sans-serif;margin:2em;color:#222;background:#fff}"
            "h1{font-size:1.3em;margin:0 0 .8em}"
            ".address{font-family:monospace;word-break:break-all;background:#f2f2f2;padding:.3em .5em}"
            ".detail{color:#777;font-size:.85em;margin-top:1.5em;word-break:break-all}"
            "</style></head><body><h1>";
    html += load_failure_headline(failure);
    html += "</h1><p>无法打开以下地址：</p><p class=\"address\">";
    html += html_escape(shown);
    html += "</p><p>";
    html += explanation(failure);
    html += "</p>";
    // An engine message with no translation does not read as Chinese, so it is left off the page
    // rather than shown in another language.
    const std::string translated = message_in_program_language(detail);
    if (reads_as_chinese(translated)) {
        html += "<p class=\"detail\">详细信息：";
        html += html_escape(translated);
        html += "</p>";
    }
    html += "</body></html>";
    return html;
}

} // namespace vesko
