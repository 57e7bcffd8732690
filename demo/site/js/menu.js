// Builds the menu.
document.write('<link rel="stylesheet" href="css/menu.css">');
document.write('<img src="img/icon.gif">');
