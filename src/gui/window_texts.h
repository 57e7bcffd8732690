// The fixed texts of the two windows and their messages, exactly as the user sees them.
#pragma once

namespace zandrel::gui {

// Main window.
// Its caption is "Zandrel - " + kVersionDate + "更新" (main_window.cpp).
inline constexpr const char* kMainCaptionStart = "Zandrel - ";
inline constexpr const char* kMainCaptionEnd = "更新";
inline constexpr const char* kAddressLabel = "网页地址：";
inline constexpr const char* kInitialAddress = "http://";
inline constexpr const char* kPasteButton = "粘贴";
inline constexpr const char* kLayoutGroup = "文件保存方式";
inline constexpr const char* kByPagePathRadio = "按原网页路径保存";
inline constexpr const char* kByFileTypeRadio = "按原文件类型保存";
inline constexpr const char* kSavePathLabel = "网页保存地址：";
inline constexpr const char* kBrowseButton = "… …";
inline constexpr const char* kMappingLogCheck = "写出文件下载地址与保存地址对应日志";
inline constexpr const char* kLoginButton = "网站登录";
inline constexpr const char* kStartButton = "Oo-----------> 开始下载 <-----------oO";
inline constexpr const char* kStatusGroup = " 运行状态 ";
// Render mode: the page is loaded in the program's own browser before the run, and (with the
// snapshot) the page file is the document that browser built.
inline constexpr const char* kRenderCheck = "用浏览器加载网页（取得脚本生成的内容）";
inline constexpr const char* kSnapshotCheck = "保存为快照（浏览器显示的网页）";
// Site copy: the pages the page links to go into the same copy, down to the chosen depth.
inline constexpr const char* kSiteCheck = "同时下载链接的网页";
inline constexpr const char* kSiteLevelLabel = "链接层数：";
// The line above the list of a site copy's pages, after the run.
inline constexpr const char* kCopiedPagesLine = "复制的网页：";

// The layout notes; the by-type note ends with one space.
inline constexpr const char* kByPagePathNote =
    "说明：下载下来的除网页文件（HTM、HTML）外，其它的JS、CSS、SWF等文件以及文件夹的名称与路径和原"
    "网页"
    "上的结构一样。";
inline constexpr const char* kByFileTypeNote =
    "说明：下载下来的除网页文件（HTM、HTML）外，其它的JS、CSS、SWF等文件会被分别保存在与网页文件同"
    "个目录"
    "下的 CSS、JS、OTHER 三个文件夹内。 ";

// The page save path dialog.
inline constexpr const char* kSaveDialogInitialName = "index";
inline constexpr const char* kSaveDialogHtmlFilter = "文本文件（*.html）(*.html)";
inline constexpr const char* kSaveDialogHtmFilter = "文本文件（*.htm）(*.htm)";
inline constexpr const char* kSaveDialogDefaultSuffix = "html";
inline constexpr const char* kDefaultPageFileName = "index.html";

// Notices.
inline constexpr const char* kNoticeCaption = "提示";
inline constexpr const char* kInfoCaption = "信息：";
inline constexpr const char* kRunInProgressMessage = "正在下载中，请等待本次运行完成后再开始！";
// The button of that notice that stops the run in progress.
inline constexpr const char* kStopRunButton = "停止下载";

// Login window.
inline constexpr const char* kLoginCaption = "网站登录";
inline constexpr const char* kLoginAddressLabel = "地址：";
inline constexpr const char* kGoButton = "浏览";
inline constexpr const char* kReloadButton = "刷新";
inline constexpr const char* kBackButton = "后退";
inline constexpr const char* kForwardButton = "前进";
inline constexpr const char* kTakeSourceCheck =
    "强制获取当前页源码(当不能正确下载登录后页面源码时使用)";
inline constexpr const char* kPageNotLoadedMessage =
    "当前网页未加载完毕，请等待加载完毕后再关闭窗口，这样才能获取当前页源码！";

}  // namespace zandrel::gui
