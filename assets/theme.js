// Runs before the page is drawn, so nothing flashes: applies the stored theme
// and marks the page when it runs inside the desktop window.
(function () {
  var root = document.documentElement;
  try {
    var theme = localStorage.getItem("quilvex:theme");
    if (theme === "light" || theme === "dark") root.setAttribute("data-theme", theme);
  } catch (error) {
    // Storage refused: the system's theme it is.
  }
  if (location.protocol === "quilvex:") root.classList.add("desktop");
})();
