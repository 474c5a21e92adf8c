\name{kestal_bootstrap}
\alias{kestal_bootstrap}
\title{Parametric bootstrap of a fit}
\description{
Runs \command{kestal bootstrap} on the directory of a finished run and
returns the fit read again, with \code{bootstrap} holding
\file{bootstrap.csv} and \code{bootstrap_parties} holding
\file{bootstrap_parties.csv} (each party's median per congress, the distance
between the two largest parties' medians and its change from the first
congress to the last, with their intervals; when the run has two parties).
Stops with an error when the program has no bootstrap
command.
}
\usage{
kestal_bootstrap(fit, replicates, seed = NULL, threads = NULL, quiet = FALSE, ...)
}
\arguments{
\item{fit}{a \code{kestal_fit} or the directory of a finished run.}
\item{replicates}{the number of replicates.}
\item{seed}{the seed (the same seed gives the same files).}
\item{threads}{threads used.}
\item{quiet}{\code{TRUE}: no progress on the console.}
\item{...}{further options of \command{kestal bootstrap} by name, e.g.
\code{passes = 5}, \code{keep = TRUE}.}
}
\value{A \code{kestal_fit}.}
\examples{
\dontrun{
fit <- kestal_bootstrap(fit, replicates = 50, seed = 1)
head(fit$bootstrap)
}
}
