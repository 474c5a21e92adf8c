# plot() of a kestal_fit: time paths or a dot plot of one congress, in the
# program's own party colours (`kestal palette`), readable from 480 x 480
# pixels up: names only where they fit, the legend above the data, whole
# congresses on the time axis.

# The program's colour of each party code (a named character vector, in the
# order of the codes given): `kestal palette --party CODES --json`, the
# table the figures and the report use.
party_colours <- function(party) {
  codes <- sort(unique(as.integer(party)))
  if (length(codes) == 0L) return(stats::setNames(character(0), character(0)))
  r <- run_kestal(c("palette", "--party", paste(codes, collapse = ","), "--json"), quiet = TRUE,
                  what = "palette")
  p <- jsonlite::fromJSON(r$stdout, simplifyVector = TRUE)
  stats::setNames(as.character(p$colour), as.character(p$party))
}

# A title with the chamber when it is known, as the program's figures put
# it: "Senate: time paths, dimension 1", "House, congress 108 by dimension 1".
with_chamber <- function(chamber, text) {
  if (is.null(chamber) || length(chamber) != 1L || is.na(chamber) || !nzchar(chamber)) return(text)
  text <- paste0(tolower(substr(text, 1L, 1L)), substring(text, 2L))
  paste0(chamber, if (startsWith(text, "congress ")) ", " else ": ", text)
}

# Whole-number ticks (congresses) inside [lo, hi].
whole_ticks <- function(lo, hi) {
  at <- pretty(c(lo, hi))
  at <- at[at == round(at) & at >= lo & at <= hi]
  if (length(at) < 2L) at <- seq(ceiling(lo), floor(hi))
  at
}

# Of labels wanted at heights `y` (user units), the ones that fit without
# overlapping: each kept label is at least `gap` from the one kept before it,
# in order of `priority` (first: most wanted).
fitting_labels <- function(y, gap, priority = seq_along(y)) {
  keep <- logical(length(y))
  for (i in priority) {
    if (is.na(y[i])) next
    if (!any(keep) || all(abs(y[keep] - y[i]) >= gap)) keep[i] <- TRUE
  }
  keep
}

# The legend above the plotting region, in the top margin: the parties in a
# row, and the interval's name below them, small.
legend_above <- function(labels, colours, band_label = NULL) {
  usr <- par("usr")
  y <- graphics::grconvertY(1, "npc", "user") + graphics::strheight("M", cex = 0.8) * 0.6
  graphics::legend(x = mean(usr[1:2]), y = y, legend = labels, col = colours, pch = 19, horiz = TRUE,
                   xjust = 0.5, yjust = 0, bty = "n", cex = 0.75, xpd = NA, x.intersp = 0.6,
                   text.width = NULL)
  if (!is.null(band_label)) {
    graphics::mtext(paste("bands:", band_label), side = 3, line = 0.1, cex = 0.6, col = "grey30")
  }
}

plot.kestal_fit <- function(x, type = NULL, ids = NULL, congress = NULL, dim = 1, chamber = NULL, ...) {
  leg <- x$legislators
  col <- paste0("dim", dim)
  if (!col %in% position_columns(leg)) stop("the fit has no dimension ", dim, call. = FALSE)
  if (is.null(type)) type <- if (length(unique(leg$congress)) > 1L) "paths" else "dots"
  type <- match.arg(type, c("paths", "dots"))
  op <- par(no.readonly = TRUE)
  on.exit(par(op))
  if (type == "paths") {
    if (is.null(ids)) {
      served <- sort(table(leg$id), decreasing = TRUE)
      ids <- as.numeric(names(served))[seq_len(min(12L, length(served)))]
    }
    sel <- leg[leg$id %in% ids & !is.na(leg[[col]]), , drop = FALSE]
    if (nrow(sel) == 0L) stop("none of the ids is in the fit", call. = FALSE)
    # Coloured among all the fit's parties, as the program's figures are;
    # the legend has those drawn.
    colours <- party_colours(leg$party)
    shown <- colours[as.character(sort(unique(sel$party)))]
    band <- intervals(x, sel, dim)
    yr <- range(c(sel[[col]], band$lo, band$hi), na.rm = TRUE)
    xr <- range(sel$congress)
    if (xr[1] == xr[2]) xr <- xr + c(-0.5, 0.5)
    # The names take the right margin: as wide as the longest, at most a
    # quarter of the device.
    names_shown <- vapply(ids, function(id) {
      r <- which(sel$id == id)
      if (length(r) == 0L) "" else as.character(sel$name[r[which.max(sel$congress[r])]])
    }, character(1))
    cex_names <- 0.7
    width_in <- max(graphics::strwidth(names_shown, units = "inches", cex = cex_names), 0.3)
    right <- min(width_in + 0.25, par("din")[1] * 0.25) / par("csi") * 1
    par(mar = c(4, 4, 3.6, right + 0.5), mgp = c(2.2, 0.7, 0))
    pad <- 0.03 * diff(xr)
    plot(xr + c(-pad, pad), yr, type = "n", xlab = "congress", ylab = paste("dimension", dim),
         xaxt = "n", xaxs = "i", ...)
    axis(1, at = whole_ticks(xr[1], xr[2]))
    ends <- data.frame(id = numeric(0), y = numeric(0), colour = character(0), name = character(0))
    for (k in seq_along(ids)) {
      r <- which(sel$id == ids[k])
      r <- r[order(sel$congress[r])]
      if (length(r) == 0L) next
      colour <- colours[[as.character(sel$party[r[length(r)]])]]
      if (!is.null(band) && all(!is.na(band$lo[r]))) {
        polygon(c(sel$congress[r], rev(sel$congress[r])), c(band$lo[r], rev(band$hi[r])),
                col = adjustcolor(colour, 0.15), border = adjustcolor(colour, 0.4))
      }
      lines(sel$congress[r], sel[[col]][r], col = colour, type = "b", pch = 19, cex = 0.5)
      last <- r[length(r)]
      ends[nrow(ends) + 1L, ] <- list(ids[k], sel[[col]][last], colour, names_shown[k])
    }
    # Names at the right of the frame, at their paths' last heights, those
    # that would overlap left out (the most extreme first).
    gap <- graphics::strheight("M", cex = cex_names) * 1.25
    keep <- fitting_labels(ends$y, gap, order(-abs(ends$y - mean(ends$y))))
    xl <- graphics::grconvertX(1, "npc", "user")
    text(xl, ends$y[keep], ends$name[keep], pos = 4, offset = 0.3, cex = cex_names,
         col = ends$colour[keep], xpd = NA)
    legend_above(party_labels(leg, names(shown)), shown, band$label)
    graphics::title(main = with_chamber(x$chamber, paste("Time paths, dimension", dim)), line = 2.4,
                    cex.main = 0.95)
  } else {
    if (is.null(congress)) congress <- max(leg$congress)
    # One chamber of a run of more than one (the title names it).
    of <- if (is.null(chamber)) leg else chamber_rows(leg, chamber, "plot")
    if (!is.null(chamber)) x$chamber <- chamber
    sel <- of[of$congress == congress & !is.na(of[[col]]), , drop = FALSE]
    if (nrow(sel) == 0L) stop("no legislator of congress ", congress, " in the fit", call. = FALSE)
    sel <- sel[order(sel[[col]]), , drop = FALSE]
    # Coloured among all the fit's parties, as the program's figures are;
    # the legend has those drawn.
    colours <- party_colours(leg$party)
    shown <- colours[as.character(sort(unique(sel$party)))]
    band <- intervals(x, sel, dim)
    n <- nrow(sel)
    y <- seq_len(n)
    xr <- range(c(sel[[col]], band$lo, band$hi), na.rm = TRUE)
    labels <- as.character(sel$name)
    cex_names <- 0.65
    left <- min(max(graphics::strwidth(labels, units = "inches", cex = cex_names)) + 0.2,
                par("din")[1] * 0.3) / par("csi")
    par(mar = c(4, left + 0.5, 3.6, 1), mgp = c(2.2, 0.7, 0))
    plot(xr, c(0.5, n + 0.5), type = "n", yaxt = "n", yaxs = "i", xlab = paste("dimension", dim),
         ylab = "", ...)
    pc <- colours[as.character(sel$party)]
    if (!is.null(band)) segments(band$lo, y, band$hi, y, col = adjustcolor(pc, 0.45))
    points(sel[[col]], y, pch = 19, col = pc, cex = if (n > 150) 0.35 else 0.6)
    # The names that fit a row each: every row when they do, else an even
    # spread (both ends first) with a tick to their rows.
    gap <- graphics::strheight("M", cex = cex_names) * 1.3
    keep <- if (gap <= 1) rep(TRUE, n) else fitting_labels(y, gap, unique(c(1L, n, spread_order(n))))
    axis(2, at = y[keep], labels = labels[keep], las = 1, cex.axis = cex_names, tcl = -0.25,
         col.axis = "grey15")
    legend_above(party_labels(leg, names(shown)), shown, band$label)
    graphics::title(main = with_chamber(x$chamber, paste("Congress", congress, "by dimension", dim)),
                    line = 2.4, cex.main = 0.95)
  }
  invisible(x)
}

# The rows 1..n in an order that spreads the first ones evenly: the middle,
# then the quarters, the eighths, ...
spread_order <- function(n) {
  if (n <= 2L) return(seq_len(n))
  out <- integer(0)
  step <- n
  while (length(out) < n && step >= 1) {
    at <- unique(pmin(n, pmax(1L, round(seq(1, n, by = step)))))
    out <- c(out, setdiff(at, out))
    step <- step / 2
  }
  c(out, setdiff(seq_len(n), out))
}
