document.write('<link href="s.css" rel=stylesheet>');
var img = '<img src="pic/a.gif">' + "<IMG SRC='pic/b.gif'>";
function f() { return "<embed src=\"m.swf\">"; }
