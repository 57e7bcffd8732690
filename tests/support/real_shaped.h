// Small texts shaped like today's published pages, for the tests of the text walks: a minified
// stylesheet with nested @media and @supports blocks whose declaration blocks repeat, and a
// dashboard page whose inline scripts compare with "<" and whose style block nests. They are
// written for the tests; the walks must take their one-pass way over them.
#pragma once

#include <string>

namespace zandrel::testing {

// One long line, ending in a newline, in which declaration blocks recur: .card{background:#fff
// url("../img/card-bg.jpg") no-repeat} sits inside the 576px query and inside @media print, and
// .d-md-none{display:none!important} sits in the 768px query and again in the @supports block
// nested in it. The 991.98px query holds a second @media. The url() forms vary: unquoted,
// double-quoted, single-quoted with an @ in the name, with a #fragment, with a ?query, two in one
// @font-face src, and a data: address whose text holds further quotes. The @keyframes body uses 0%
// and to as selectors.
inline const std::string kMinifiedStylesheet =
    R"css(@charset "UTF-8";@import url("fonts/inter.css");:root{--bs-blue:#0d6efd;--bs-font:"Inter",sans-serif}*,:after,:before{box-sizing:border-box}body{margin:0;font-family:var(--bs-font);background:#f4f6f9 url(../img/noise.png) repeat}.d-none{display:none!important}.d-block{display:block!important}.btn{display:inline-block;padding:.375rem .75rem;border:1px solid transparent}.btn:hover{text-decoration:none}.btn-primary{color:#fff;background-color:#007bff;border-color:#007bff}.card{position:relative;display:flex;flex-direction:column;background:#fff url("../img/card-bg.jpg") no-repeat}.brand-link .brand-image{float:left;line-height:.8;max-height:33px}@media (min-width:576px){.d-sm-none{display:none!important}.d-sm-block{display:block!important}.container{max-width:540px}.card{background:#fff url("../img/card-bg.jpg") no-repeat}}@media (min-width:768px){.d-md-none{display:none!important}.d-md-block{display:block!important}.container{max-width:720px}.sidebar{background-image:url('../img/sidebar@2x.png')}@supports (position:sticky){.sticky-md-top{position:sticky;top:0;z-index:1020}.d-md-none{display:none!important}}}.icon-home{background:url(../img/icons.svg#home) no-repeat}.icon-user{background:url(../img/icons.svg#user) no-repeat}.spinner{animation:spin .75s linear infinite}@keyframes spin{0%{transform:rotate(0)}to{transform:rotate(1turn)}}@media print{.d-print-none{display:none!important}.btn{display:none!important}*{box-shadow:none!important}.card{background:#fff url("../img/card-bg.jpg") no-repeat}}@font-face{font-family:"Icons";src:url(../fonts/icons.woff2?v=4.7) format("woff2"),url(../fonts/icons.woff?v=4.7) format("woff")}.was-validated .form-control:valid{background-image:url("data:image/svg+xml,%3csvg xmlns='http://www.w3.org/2000/svg'%3e%3c/svg%3e")}@media (prefers-reduced-motion:reduce){.spinner{animation:spin 1.5s linear infinite}.btn{transition:none}}@media (max-width:991.98px){@media (orientation:landscape){.d-none{display:none!important}.nav-landscape{background:url(../img/nav.png)}}.sidebar-mini .main-sidebar{box-shadow:none!important}}.footer{display:block!important}
)css";

// Each comparison in the inline script (i < data.length, data[i] < 4, window.innerWidth <= 767)
// holds a < that starts no tag, while a string in the same script holds real markup, '<div
// class="legend">'. The style block has an @import url(), an @media with two rules and a url(),
// and a print query with one rule. Some addresses recur (dist/img/logo.png in two img tags) or
// carry ?v=3.2.0. Others sit in a table background attribute, an inline style url() and a favicon
// link, and an HTML comment comes before the first link.
inline const std::string kDashboardPage = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Dashboard</title>
<!-- Font Awesome -->
<link rel="stylesheet" href="plugins/fontawesome/css/all.min.css">
<link rel="stylesheet" href="dist/css/adminlte.min.css?v=3.2.0">
<link rel="icon" href="favicon.ico">
<style>
@import url("dist/css/print.css");
.content-header{background:url(dist/img/header.png) no-repeat}
@media (max-width:767px){.content-header{padding:0}.brand{background:url(dist/img/brand-small.png)}}
@media print{.content-header{padding:0}}
</style>
</head>
<body class="hold-transition sidebar-mini layout-fixed">
<div class="wrapper">
  <nav class="main-header navbar navbar-expand navbar-white navbar-light">
    <ul class="navbar-nav">
      <li class="nav-item"><a class="nav-link" data-widget="pushmenu" href="#" role="button"><i class="fas fa-bars"></i></a></li>
      <li class="nav-item d-none d-sm-inline-block"><a href="index.html" class="nav-link">Home</a></li>
    </ul>
  </nav>
  <aside class="main-sidebar sidebar-dark-primary elevation-4">
    <a href="index.html" class="brand-link">
      <img src="dist/img/logo.png" alt="Logo" class="brand-image img-circle elevation-3" style="opacity: .8">
      <span class="brand-text font-weight-light">Dashboard</span>
    </a>
    <div class="user-panel mt-3 pb-3 mb-3 d-flex">
      <div class="image"><img src="dist/img/user2-160x160.jpg" class="img-circle elevation-2" alt="User Image"></div>
    </div>
  </aside>
  <div class="content-wrapper">
    <table background="dist/img/table-bg.gif" class="table"><tr><td>Sales</td><td>1,024</td></tr></table>
    <img src="dist/img/photo1.png" alt="Photo"><img src="dist/img/photo2.png" alt="Photo">
    <img src="dist/img/logo.png" alt="Logo again">
    <div class="chart" style="background:url(dist/img/chart-bg.png)"><canvas id="sales-chart" height="250"></canvas></div>
  </div>
  <footer class="main-footer"><strong>Copyright &copy; 2014-2021.</strong> All rights reserved.</footer>
</div>
<script src="plugins/jquery/jquery.min.js"></script>
<script src="plugins/bootstrap/js/bootstrap.bundle.min.js"></script>
<script src="dist/js/adminlte.js?v=3.2.0"></script>
<script>
  $(function () {
    var data = [12, 19, 3, 5, 2, 3];
    for (var i = 0; i < data.length; i++) {
      if (data[i] < 4) { data[i] = 4; }
    }
    var html = '<div class="legend">' + data.join(', ') + '</div>';
    if (window.innerWidth <= 767 && data.length >= 3) { $('#sales-chart').after(html); }
  });
</script>
</body>
</html>
)page";

}  // namespace zandrel::testing
