#pragma once

// Ordinary prose in the languages whose legacy encodings a page may still be
// in, long enough for an encoding detector's statistics, as UTF-8.

#include <string>

namespace vesko::test {

inline const std::string simplified_prose =
    "这是一段普通的简体中文正文，用来看浏览器是否把每一个汉字都读对了。今天的新闻包括经济、"
    "体育和文化三个方面的内容，欢迎大家阅读并发表自己的意见。";
inline const std::string traditional_prose =
    "這是一段普通的繁體中文正文，用來看瀏覽器是否把每一個漢字都讀對了。今天的新聞包括經濟、"
    "體育和文化三個方面的內容，歡迎大家閱讀並發表自己的意見。";
inline const std::string japanese_prose = "これは普通の日本語の文章です。ブラウザがすべての文字を正しく読むかどうかを確かめるために"
                                          "使います。今日のニュースは経済とスポーツと文化についてです。";
inline const std::string korean_prose = "이것은 브라우저가 모든 글자를 올바르게 읽는지 확인하기 위한 평범한 한국어 문장입니다. "
                                        "오늘의 뉴스는 경제와 스포츠와 문화에 대한 것입니다.";
inline const std::string french_prose = "Le café est très bon, mais la crème brûlée était déjà froide. Où est la bibliothèque ? "
                                        "Garçon, l’addition s’il vous plaît. À bientôt, chère amie — à demain.";

} // namespace vesko::test
