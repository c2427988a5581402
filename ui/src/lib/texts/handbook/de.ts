// Das deutsche Handbuch der Hilfe: dieselben Themen und Abschnitte mit
// denselben Kennungen in derselben Reihenfolge wie das englische.
import type { HelpTopic } from '../../logic/help';

export const HANDBOOK_DE: HelpTopic[] = [
  {
    id: 'start',
    label: 'Erste Schritte',
    description: 'Ein Repository öffnen, die Oberfläche verstehen und den ersten Commit erstellen.',
    sections: [
      {
        id: 'start-workflow',
        title: 'Dein erster Ablauf in Quarn',
        summary:
          'Repository öffnen, Änderungen ansehen, passende Änderungen stagen, Nachricht schreiben und committen.',
        steps: [
          'Wähle „+ Repository“ auf dem Dashboard oder starte Quarn mit einem Ordnerpfad.',
          'Sieh dir den Änderungsbereich an: Nicht gestagte Dateien stehen über den gestagten.',
          'Stage die Dateien, die zusammengehören, schreibe eine kurze Nachricht und klicke auf Commit.',
          'Veröffentliche den neuen Commit mit Push in der Repository-Werkzeugleiste.',
        ],
        commands: [
          { command: 'git status', description: 'Geänderte Dateien anzeigen' },
          { command: 'git add <file>', description: 'Eine Datei für den nächsten Commit stagen' },
          {
            command: 'git commit -m "Message"',
            description: 'Die gestagten Änderungen festhalten',
          },
        ],
        note: 'Committe kleine, zusammengehörige Änderungen: Sie lassen sich leichter prüfen und rückgängig machen.',
      },
      {
        id: 'start-layout',
        title: 'Die Oberfläche im Überblick',
        summary:
          'Oben liegen Titelleiste und Navigation; die Repository-Ansicht zeigt Seitenleiste, Änderungs- und Commit-Bereich sowie den Verlauf.',
        steps: [
          'Die Navigation wechselt zwischen Dashboard, Repositories, Pull Requests und Issues & Boards.',
          'Jedes geöffnete Repository hat einen Tab; Tabs lassen sich ziehen, ein Rechtsklick zeigt weitere Optionen.',
          'Die Seitenleiste links listet Branches, Worktrees, Tags, Stashes und Dateien.',
          'Strg + K öffnet die Befehlspalette: Sie findet Aktionen, Branches, Dateien und geladene Commits.',
        ],
        note: 'Die Statusleiste unten zeigt den Branch, seinen Sync-Stand und ob die automatische Aktualisierung läuft.',
      },
      {
        id: 'start-safety',
        title: 'Sicher arbeiten',
        summary:
          'Die meisten Git-Operationen lassen sich rückgängig machen, solange du weißt, wo der alte Stand liegt.',
        steps: [
          'Committe oder stashe deine Arbeit, bevor du den Branch wechselst oder pullst.',
          'Lies die Bestätigungsdialoge: Zerstörerische Aktionen fragen immer zuerst.',
          'Nutze das Reflog, wenn ein Commit verloren scheint.',
        ],
        commands: [
          { command: 'git stash', description: 'Nicht committete Änderungen beiseitelegen' },
          { command: 'git reflog', description: 'Zeigen, wo HEAD überall war' },
        ],
        note: 'Vorsicht: Verworfene, nie committete Änderungen lassen sich nicht wiederherstellen.',
      },
      {
        id: 'start-model',
        title: 'Das Grundmodell von Git verstehen',
        summary:
          'Git speichert Schnappschüsse (Commits), die auf ihre Eltern verweisen; Branches und Tags sind Namen für Commits.',
        steps: [
          'Das Arbeitsverzeichnis enthält deine Dateien, während du sie bearbeitest.',
          'Der Index (Staging-Bereich) enthält, was der nächste Commit enthalten wird.',
          'Ein Commit speichert einen Schnappschuss, Autor, Nachricht und Eltern-Commits.',
          'HEAD bezeichnet den Commit oder Branch, auf dem du stehst.',
        ],
        commands: [
          { command: 'git log --oneline --graph', description: 'Den Commit-Graphen zeigen' },
          { command: 'git diff --staged', description: 'Zeigen, was der nächste Commit enthält' },
        ],
      },
      {
        id: 'start-before-work',
        title: 'Checkliste vor jeder Aufgabe',
        summary: 'Ein paar Prüfungen vor dem Start ersparen später Konflikte und verlorene Arbeit.',
        steps: [
          'Ist das Arbeitsverzeichnis sauber, oder gehören die offenen Änderungen zu dieser Aufgabe?',
          'Bist du auf dem richtigen Branch?',
          'Mit Fetch prüfen, ob das Remote neue Commits hat, dann pullen.',
          'Einen Branch für die Aufgabe anlegen.',
        ],
        commands: [
          { command: 'git fetch', description: 'Neue Remote-Commits herunterladen' },
          {
            command: 'git switch -c feature/name',
            description: 'Einen Branch für die Aufgabe beginnen',
          },
        ],
      },
    ],
  },
  {
    id: 'app',
    label: 'Arbeiten mit Quarn',
    description: 'Die wichtigsten Funktionen der App, Schritt für Schritt erklärt.',
    sections: [
      {
        id: 'app-changes',
        title: 'Änderungen prüfen und stagen',
        summary:
          'Der Änderungsbereich listet nicht gestagte und gestagte Dateien mit ihrem Status; wähle Dateien aus, um sie zu stagen, zu unstagen oder zu verwerfen.',
        steps: [
          'Ein Klick wählt eine Datei; Umschalt und Strg erweitern die Auswahl, Strg + A wählt die ganze Liste.',
          'Nutze die Schaltflächen zum Stagen und Unstagen oder stage alles auf einmal.',
          'Ein Rechtsklick bietet mehr: stashen, ignorieren, nicht mehr tracken oder Zeilen bearbeiten.',
        ],
        commands: [
          { command: 'git add -A', description: 'Alle Änderungen stagen' },
          { command: 'git restore --staged <file>', description: 'Eine Datei unstagen' },
        ],
      },
      {
        id: 'app-history',
        title: 'Verlauf, Suche und Vergleich',
        summary:
          'Der Verlauf zeigt den Commit-Graphen; ältere Commits laden beim Scrollen, zwei beliebige Stände lassen sich vergleichen.',
        steps: [
          'Wähle einen Commit, um seine Dateien zu sehen; öffne eine Datei für die Gegenüberstellung.',
          'Lege fest, welche Branches der Graph zeigt.',
          'Mit „Branches oder Commits vergleichen“ vergleichst du zwei vollständige Stände.',
        ],
        commands: [
          { command: 'git log --graph --decorate', description: 'Verlauf mit Branch-Namen' },
          { command: 'git diff main..feature', description: 'Zwei Stände vergleichen' },
        ],
      },
      {
        id: 'app-stash',
        title: 'Zwischenstände mit Stash sichern',
        summary:
          'Ein Stash legt nicht committete Änderungen beiseite, damit du mit sauberem Arbeitsverzeichnis die Aufgabe wechseln kannst.',
        steps: [
          'Wähle Dateien im Änderungsbereich und dann Stash, oder stashe alles.',
          'Gib dem Stash eine Nachricht, damit du ihn später wiedererkennst.',
          'Wende ihn im Stash-Bereich der Seitenleiste an oder hole ihn zurück.',
        ],
        commands: [
          { command: 'git stash push -m "Message"', description: 'Mit Nachricht stashen' },
          { command: 'git stash pop', description: 'Den letzten Stash anwenden und entfernen' },
          { command: 'git stash list', description: 'Alle Stashes auflisten' },
        ],
        note: 'Ungetrackte Dateien werden nur gestasht, wenn „Ungetrackte Dateien einbeziehen“ angehakt ist.',
      },
      {
        id: 'app-repositories',
        title: 'Repositories und Tabs verwalten',
        summary:
          'Das Dashboard listet geöffnete, zuletzt genutzte und favorisierte Repositories und fasst sie in Workspaces zusammen.',
        steps: [
          'Öffne einen Ordner mit der +-Schaltfläche der Tab-Leiste oder über das Dashboard.',
          'Markiere Repositories als Favoriten und wechsle Workspaces mit der Auswahl.',
          'Schließe Tabs mit ihrer Schließen-Schaltfläche oder über ihr Kontextmenü.',
        ],
        note: 'Geöffnete Tabs und Workspaces bleiben über einen Neustart von Quarn erhalten.',
      },
      {
        id: 'app-integrations',
        title: 'Git-Hosting-Integrationen und Klonen',
        summary:
          'Verbinde GitHub, GitLab, Gitea oder Azure DevOps in den Einstellungen, um Repositories zu klonen und mit Pull Requests und Issues zu arbeiten.',
        steps: [
          'Öffne die Einstellungen und hinterlege einen Zugriffstoken für deinen Hosting-Dienst.',
          'Klone ein Repository aus der Kontoliste oder von einer beliebigen URL.',
          'Öffne Pull Requests oder Issues & Boards über die Navigation.',
        ],
        commands: [{ command: 'git clone <url> <folder>', description: 'Ein Repository klonen' }],
        note: 'Tokens liegen im Schlüsselbund des Desktops, nie in einfachen Dateien.',
      },
      {
        id: 'app-commit-detail',
        title: 'Saubere Commits in Quarn erstellen',
        summary:
          'Schreibe eine Nachricht mit kurzer erster Zeile; Quarn kann Nachrichten vorschlagen und gestagte Änderungen per KI prüfen.',
        steps: [
          'Stage nur, was zu einer Änderung gehört.',
          'Schreibe eine Zusammenfassung von etwa 50 Zeichen, eine Leerzeile, dann Details.',
          'Hake Amend an, um den letzten Commit zu ändern statt einen neuen anzulegen.',
          'Mache den letzten Commit rückgängig, solange er noch nicht gepusht ist.',
        ],
        commands: [
          { command: 'git commit --amend', description: 'Den letzten Commit ändern' },
          {
            command: 'git reset --soft HEAD~1',
            description: 'Letzten Commit rückgängig machen, Änderungen behalten',
          },
        ],
        note: 'Vorsicht: Ändere keine Commits, die andere schon gepullt haben.',
      },
      {
        id: 'app-branches-tags',
        title: 'Branches und Tags in der App',
        summary:
          'Der Branch-Bereich zeigt lokale und Remote-Branches als Baum; der Tag-Bereich zeigt markierte Versionen.',
        steps: [
          'Checke einen Branch per Doppelklick oder über das Menü aus.',
          'Erstelle, benenne um, merge, rebase oder lösche Branches über das Kontextmenü.',
          'Setze Tags auf Commits und pushe sie zum Remote.',
        ],
        commands: [
          { command: 'git switch <branch>', description: 'Einen Branch auschecken' },
          { command: 'git tag -a v1.0 -m "Release"', description: 'Einen annotierten Tag anlegen' },
        ],
      },
      {
        id: 'app-history-tools',
        title: 'Verlauf, Dateiverlauf, Blame und Wiederherstellen',
        summary:
          'Verfolge eine Datei durch ihre Commits, sieh, wer jede Zeile geändert hat, und stelle Dateien oder Zeilen aus älteren Commits wieder her.',
        steps: [
          'Öffne den Dateiverlauf über eine Datei im Explorer oder einen Commit.',
          'Blame zeigt den Commit hinter jeder Zeile.',
          'Stelle im Vergleichsdialog eine Datei oder ausgewählte Zeilen aus einem Commit wieder her.',
        ],
        commands: [
          { command: 'git log --follow -- <file>', description: 'Verlauf einer Datei' },
          { command: 'git blame <file>', description: 'Wer welche Zeile geändert hat' },
          {
            command: 'git restore --source <commit> -- <file>',
            description: 'Eine Datei aus einem Commit wiederherstellen',
          },
        ],
      },
      {
        id: 'app-git-notes',
        title: 'Commits mit Git Notes ergänzen',
        summary:
          'Notes hängen zusätzlichen Text an einen Commit, ohne seinen Hash zu ändern; Quarn zeigt und bearbeitet sie im Verlauf.',
        steps: [
          'Öffne die Notiz eines Commits im Verlauf.',
          'Schreibe oder ändere die Notiz und speichere sie.',
          'Synchronisiere Notes mit dem Remote, um sie zu teilen.',
        ],
        commands: [
          { command: 'git notes add -m "Text" <commit>', description: 'Eine Notiz hinzufügen' },
          { command: 'git notes show <commit>', description: 'Eine Notiz anzeigen' },
        ],
      },
      {
        id: 'app-search',
        title: 'Code-Herkunft mit der globalen Suche finden',
        summary:
          'Die globale Suche findet Text in den aktuellen Dateien und im Verlauf; lange Suchen lassen sich abbrechen.',
        steps: [
          'Öffne „Globale Codesuche“ über die Befehlspalette.',
          'Gib einen Begriff ein; Treffer zeigen Datei, Zeile und den passenden Text.',
          'Öffne einen Treffer, um die Datei oder den Commit zu sehen, aus dem er stammt.',
        ],
        commands: [
          { command: 'git grep -n "text"', description: 'Die getrackten Dateien durchsuchen' },
          {
            command: 'git log -S "text"',
            description: 'Commits finden, die einen Text hinzugefügt oder entfernt haben',
          },
        ],
      },
      {
        id: 'app-operations',
        title: 'Laufende Git-Operationen sicher abschließen',
        summary:
          'Läuft ein Merge, Rebase oder Cherry-Pick, zeigt ein Banner das an, mit Schaltflächen zum Fortsetzen oder Abbrechen.',
        steps: [
          'Löse die Konflikte im Konflikt-Editor.',
          'Stage die gelösten Dateien.',
          'Wähle Fortsetzen, oder Abbrechen, um zum Stand vor der Operation zurückzukehren.',
        ],
        commands: [
          { command: 'git merge --abort', description: 'Einen Merge abbrechen' },
          {
            command: 'git rebase --continue',
            description: 'Einen Rebase nach dem Lösen fortsetzen',
          },
          { command: 'git cherry-pick --abort', description: 'Einen Cherry-Pick abbrechen' },
        ],
      },
      {
        id: 'app-credentials-settings',
        title: 'Zugangsdaten, KI und Einstellungen',
        summary:
          'Die Einstellungen enthalten Darstellung, Sprache, Verhalten, externe Werkzeuge, Hosting-Konten und KI-Anbieter.',
        steps: [
          'Quarn fragt nach Zugangsdaten, wenn ein Remote den Zugriff verweigert, und kann sie im Schlüsselbund speichern.',
          'Wähle unter AI Settings Anbieter und Modell für Commit-Nachrichten und Reviews.',
          'Lege unter externe Werkzeuge Editor, Diff- und Merge-Werkzeug fest.',
        ],
        note: 'Passwörter, Tokens und API-Schlüssel liegen ausschließlich im Schlüsselbund des Desktops.',
      },
      {
        id: 'app-line-staging',
        title: 'Änderungen zeilenweise stagen',
        summary: 'Stage nur einige Zeilen einer Datei, wenn sie mehr als eine Änderung enthält.',
        steps: [
          'Klicke eine geänderte Datei mit rechts an und wähle das Bearbeiten von Zeilen.',
          'Wähle die Zeilen oder Hunks, die in den nächsten Commit gehören.',
          'Stage die Auswahl; der Rest bleibt ungestagt.',
        ],
        commands: [{ command: 'git add -p <file>', description: 'Hunks interaktiv stagen' }],
      },
      {
        id: 'app-line-discard',
        title: 'Hunks oder einzelne Zeilen verwerfen',
        summary: 'Einen Teil einer Änderung wegwerfen und den Rest behalten.',
        steps: [
          'Öffne den Zeilendialog einer geänderten Datei.',
          'Wähle die Zeilen oder den Hunk, die entfernt werden sollen.',
          'Wähle Verwerfen und bestätige.',
        ],
        commands: [{ command: 'git restore -p <file>', description: 'Hunks interaktiv verwerfen' }],
        note: 'Vorsicht: Verworfene Zeilen, die nie committet wurden, lassen sich nicht wiederherstellen.',
      },
      {
        id: 'app-package-updates',
        title: 'Quarn aus den Quellen installieren und aktualisieren',
        summary:
          'Quarn wird aus seinem Quellcode gebaut und hat keinen eingebauten Aktualisierungsdienst: Aktualisiert wird, indem du eine neuere Version baust.',
        steps: [
          'Hole die Quellen mit git clone oder aktualisiere einen vorhandenen Checkout mit git pull.',
          'Führe einmal scripts/setup aus, um die für den Bau nötigen Pakete zu installieren.',
          'Baue mit make build; das Programm liegt dann unter build/quarn.',
          'Starte es mit make run oder make run REPO=pfad, um ein Repository zu öffnen.',
        ],
        commands: [
          { command: 'git pull', description: 'Den Quell-Checkout aktualisieren' },
          { command: 'make build', description: 'Quarn bauen' },
          { command: 'make run', description: 'Quarn bauen und starten' },
        ],
        note: 'Quarn lädt und installiert nie selbst Aktualisierungen.',
      },
    ],
  },
  {
    id: 'basics',
    label: 'Git-Grundlagen',
    description: 'Alltägliche Befehle für Status, Änderungen, Commits und Wiederherstellung.',
    sections: [
      {
        id: 'basics-inspect',
        title: 'Ein Repository untersuchen',
        summary: 'Aktuellen Branch, Änderungen und die letzten Ereignisse herausfinden.',
        commands: [
          { command: 'git status', description: 'Branch und geänderte Dateien' },
          { command: 'git diff', description: 'Nicht gestagte Änderungen Zeile für Zeile' },
          { command: 'git log --oneline -20', description: 'Die letzten zwanzig Commits' },
        ],
      },
      {
        id: 'basics-commit',
        title: 'Änderungen sichern',
        summary: 'Stage, was zusammengehört, und halte es als einen Commit fest.',
        steps: [
          'Prüfe die Änderungen mit git diff.',
          'Stage die Dateien oder Hunks.',
          'Committe mit einer Nachricht, die das Warum erklärt.',
        ],
        commands: [
          { command: 'git add <file>', description: 'Eine Datei stagen' },
          { command: 'git commit -m "Message"', description: 'Den Commit erstellen' },
        ],
      },
      {
        id: 'basics-undo',
        title: 'Änderungen rückgängig machen',
        summary:
          'Verschiedene Befehle machen Verschiedenes rückgängig: Arbeitsverzeichnis, Index oder Commits.',
        commands: [
          {
            command: 'git restore <file>',
            description: 'Nicht gestagte Änderungen einer Datei verwerfen',
          },
          { command: 'git restore --staged <file>', description: 'Eine Datei unstagen' },
          {
            command: 'git revert <commit>',
            description: 'Einen Commit mit einem neuen Commit umkehren',
          },
        ],
        note: 'Vorsicht: git reset --hard verwirft nicht committete Arbeit endgültig.',
      },
      {
        id: 'basics-config',
        title: 'Identität und Konfiguration',
        summary: 'Git schreibt deinen Namen und deine E-Mail-Adresse in jeden Commit.',
        commands: [
          { command: 'git config --global user.name "Your Name"', description: 'Namen festlegen' },
          {
            command: 'git config --global user.email you@example.com',
            description: 'E-Mail-Adresse festlegen',
          },
          {
            command: 'git config --list --show-origin',
            description: 'Alle Einstellungen mit ihrer Datei zeigen',
          },
        ],
      },
      {
        id: 'basics-ignore',
        title: '.gitignore richtig nutzen',
        summary:
          'Eine .gitignore-Datei nennt Dateien, die Git nicht tracken soll, etwa Build-Ausgaben und lokale Einstellungen.',
        steps: [
          'Trage Muster wie build/ oder *.log ein, eines pro Zeile.',
          'Quarn kann eine Datei, eine Endung oder einen Ordner über das Menü des Änderungsbereichs eintragen.',
          'Eine bereits getrackte Datei bleibt getrackt, bis du sie nicht mehr trackst.',
        ],
        commands: [
          {
            command: 'git rm --cached <file>',
            description: 'Datei nicht mehr tracken, auf der Platte behalten',
          },
          {
            command: 'git check-ignore -v <file>',
            description: 'Zeigen, welche Regel eine Datei ignoriert',
          },
        ],
      },
      {
        id: 'basics-show',
        title: 'Commits und Objekte ansehen',
        summary: 'Einzelne Commits, Dateien in einem Stand und die Objekte dahinter ansehen.',
        commands: [
          { command: 'git show <commit>', description: 'Ein Commit mit seinen Änderungen' },
          {
            command: 'git show <commit>:<file>',
            description: 'Eine Datei, wie sie in einem Commit war',
          },
          { command: 'git cat-file -p <object>', description: 'Der rohe Inhalt eines Objekts' },
        ],
      },
    ],
  },
  {
    id: 'branches',
    label: 'Branches & Merges',
    description: 'Parallele Arbeit organisieren, zusammenführen und danach aufräumen.',
    sections: [
      {
        id: 'branches-manage',
        title: 'Branches verwalten',
        summary: 'Branches anlegen, wechseln, umbenennen und löschen.',
        commands: [
          { command: 'git switch -c <name>', description: 'Branch anlegen und wechseln' },
          { command: 'git branch -m <old> <new>', description: 'Einen Branch umbenennen' },
          { command: 'git branch -d <name>', description: 'Einen gemergten Branch löschen' },
        ],
        note: 'Git verweigert das Löschen nicht vollständig gemergter Branches; erzwungenes Löschen lässt ihre Commits aus dem Blick geraten.',
      },
      {
        id: 'branches-integrate',
        title: 'Merge oder Rebase?',
        summary:
          'Ein Merge verbindet zwei Verläufe mit einem Merge-Commit; ein Rebase spielt deine Commits auf einem anderen Branch neu ab.',
        steps: [
          'Gemeinsam genutzte Branches mergen: Der Verlauf bleibt, wie er war.',
          'Eigene, unveröffentlichte Branches rebasen, um einen geraden Verlauf zu behalten.',
        ],
        commands: [
          { command: 'git merge <branch>', description: 'Einen Branch in den aktuellen mergen' },
          {
            command: 'git rebase <branch>',
            description: 'Den aktuellen Branch auf einen anderen setzen',
          },
        ],
        note: 'Rebase schreibt Commits neu: Rebase nie Commits, die andere schon verwenden.',
      },
      {
        id: 'branches-worktrees-concept',
        title: 'Was ein Worktree ist',
        summary:
          'Ein Worktree ist ein zusätzlicher Arbeitsordner zum selben Repository mit eigenem ausgecheckten Branch.',
        steps: [
          'Alle Worktrees teilen einen Objektspeicher und dieselben Branches.',
          'Ein Branch kann immer nur in einem Worktree ausgecheckt sein.',
        ],
        commands: [{ command: 'git worktree list', description: 'Alle Worktrees auflisten' }],
      },
      {
        id: 'branches-worktrees',
        title: 'Mehrere Branches parallel mit Worktrees öffnen',
        summary:
          'An einem Hotfix arbeiten, während ein Feature-Build läuft – ohne Stash und ohne Wechsel.',
        steps: [
          'Öffne Worktrees über die Seitenleiste oder die Befehlspalette.',
          'Lege einen Worktree für einen neuen oder vorhandenen Branch in einem Ordner deiner Wahl an.',
          'Öffne ihn als eigenen Tab; entferne ihn, wenn du fertig bist.',
        ],
        commands: [
          {
            command: 'git worktree add ../hotfix hotfix',
            description: 'Einen Worktree für einen Branch anlegen',
          },
          { command: 'git worktree remove ../hotfix', description: 'Einen Worktree entfernen' },
        ],
      },
      {
        id: 'branches-strategy',
        title: 'Eine einfache Branch-Strategie',
        summary:
          'Halte main veröffentlichungsbereit und erledige jede Änderung auf einem kurzlebigen Branch.',
        steps: [
          'Zweige von einem aktuellen main ab.',
          'Halte den Branch klein und merge ihn bald.',
          'Lösche den Branch nach dem Merge.',
        ],
      },
      {
        id: 'branches-cherry-pick',
        title: 'Cherry-Pick gezielt einsetzen',
        summary: 'Cherry-Pick kopiert einen einzelnen Commit auf den aktuellen Branch.',
        steps: [
          'Nutze ihn für eine Korrektur, die ein anderer Branch sofort braucht.',
          'Merge lieber, wenn du mehr als ein paar Commits brauchst.',
        ],
        commands: [
          {
            command: 'git cherry-pick <commit>',
            description: 'Einen Commit auf diesen Branch kopieren',
          },
          { command: 'git cherry-pick --abort', description: 'Nach einem Konflikt abbrechen' },
        ],
      },
      {
        id: 'branches-interactive-rebase',
        title: 'Interactive Rebase',
        summary:
          'Commits deines Branches umsortieren, zusammenfassen, umformulieren oder verwerfen, bevor du sie teilst.',
        steps: [
          'Öffne Interactive Rebase über die Befehlspalette.',
          'Wähle den Basis-Commit und für jeden Commit eine Aktion.',
          'Starte den Rebase; löse Konflikte, falls er anhält.',
        ],
        commands: [
          { command: 'git rebase -i <base>', description: 'Die Commits nach der Basis bearbeiten' },
        ],
        note: 'Rebase nur Commits, die du noch nicht gepusht hast, oder sag allen Bescheid, bevor du force-pushst.',
      },
      {
        id: 'branches-tags',
        title: 'Versionen mit Tags markieren',
        summary: 'Ein Tag gibt einem Commit einen festen Namen, meist eine Versionsnummer.',
        commands: [
          {
            command: 'git tag -a v1.2.0 -m "Version 1.2.0"',
            description: 'Einen annotierten Tag anlegen',
          },
          { command: 'git push origin v1.2.0', description: 'Den Tag veröffentlichen' },
          { command: 'git tag -d v1.2.0', description: 'Einen lokalen Tag löschen' },
        ],
      },
    ],
  },
  {
    id: 'remote',
    label: 'Remote & Sync',
    description: 'Änderungen sicher mit GitHub, GitLab oder anderen Remotes austauschen.',
    sections: [
      {
        id: 'remote-sync',
        title: 'Fetch, Pull und Push',
        summary:
          'Fetch lädt Remote-Commits herunter, Pull integriert sie zusätzlich, Push veröffentlicht deine Commits.',
        commands: [
          {
            command: 'git fetch --prune',
            description: 'Herunterladen und gelöschte Remote-Branches entfernen',
          },
          { command: 'git pull', description: 'Herunterladen und integrieren' },
          { command: 'git push', description: 'Lokale Commits veröffentlichen' },
        ],
      },
      {
        id: 'remote-ahead',
        title: 'Ahead und Behind verstehen',
        summary:
          'Ahead zählt deine Commits, die dem Upstream fehlen; Behind zählt Upstream-Commits, die dir fehlen.',
        steps: [
          'Nur Ahead: pushen.',
          'Nur Behind: pullen.',
          'Beides: zuerst pullen (Merge oder Rebase), dann pushen.',
        ],
        commands: [
          { command: 'git status -sb', description: 'Ahead und Behind anzeigen' },
          {
            command: 'git rev-list --left-right --count HEAD...@{u}',
            description: 'Beide Seiten zählen',
          },
        ],
      },
      {
        id: 'remote-tracking',
        title: 'Tracking-Branches und Upstream',
        summary:
          'Ein lokaler Branch kann einem Remote-Branch folgen, seinem Upstream; Pull und Push nutzen ihn standardmäßig.',
        commands: [
          { command: 'git push -u origin <branch>', description: 'Pushen und Upstream setzen' },
          { command: 'git branch -u origin/<branch>', description: 'Upstream setzen' },
          { command: 'git branch -vv', description: 'Den Upstream jedes Branches zeigen' },
        ],
      },
      {
        id: 'remote-safe-pull',
        title: 'Sicher synchronisieren',
        summary: 'Mit sauberem Arbeitsverzeichnis pullen und festlegen, wie Pulls integrieren.',
        steps: [
          'Committe oder stashe vor dem Pull.',
          'Wähle die Pull-Strategie unter „Synchronisierung konfigurieren“.',
          'Fetche zuerst, wenn du eingehende Commits vor dem Integrieren sehen willst.',
        ],
        commands: [
          {
            command: 'git pull --rebase',
            description: 'Eigene Commits auf den neuen Upstream setzen',
          },
          { command: 'git pull --ff-only', description: 'Nur vorspulen, nie mergen' },
        ],
      },
      {
        id: 'remote-force',
        title: 'Force Push verstehen',
        summary:
          'Ein Force Push ersetzt den Remote-Branch durch deinen; Commits, die nur auf dem Remote liegen, gehen dort verloren.',
        commands: [
          {
            command: 'git push --force-with-lease',
            description: 'Nur erzwingen, wenn niemand dazwischen gepusht hat',
          },
        ],
        note: 'Vorsicht: Force-pushe einen gemeinsamen Branch nie ohne Absprache mit deinem Team.',
      },
    ],
  },
  {
    id: 'lfs',
    label: 'Git LFS',
    description:
      'Große Binärdateien tracken, Objekte synchronisieren und bestehende Repositories sicher migrieren.',
    sections: [
      {
        id: 'lfs-overview',
        title: 'Was Git LFS macht',
        summary:
          'Git LFS speichert große Dateien außerhalb der Git-Historie und legt nur kleine Zeigerdateien in die Commits.',
        steps: [
          'Muster in .gitattributes bestimmen, welche Dateien über LFS laufen.',
          'Die Dateien werden beim Auschecken eines Branches heruntergeladen.',
        ],
      },
      {
        id: 'lfs-setup',
        title: 'Git LFS in Quarn einrichten',
        summary: 'LFS für das Repository einrichten und festlegen, welche Dateien es trackt.',
        steps: [
          'Öffne im Repository den LFS-Dialog.',
          'Richte LFS ein und füge Muster wie *.psd hinzu.',
          'Committe die geänderte .gitattributes-Datei.',
        ],
        commands: [
          { command: 'git lfs install', description: 'LFS für den Benutzer einrichten' },
          { command: 'git lfs track "*.psd"', description: 'Ein Muster tracken' },
        ],
      },
      {
        id: 'lfs-sync',
        title: 'LFS-Objekte synchronisieren',
        summary: 'Fehlende Objekte herunterladen oder alte aufräumen.',
        commands: [
          { command: 'git lfs pull', description: 'Die Dateien des Checkouts herunterladen' },
          { command: 'git lfs fetch --all', description: 'Objekte aller Refs herunterladen' },
          { command: 'git lfs prune', description: 'Alte lokale Objekte löschen' },
        ],
      },
      {
        id: 'lfs-migrate',
        title: 'Bestehende Dateien migrieren',
        summary: 'Dateien, die schon im Verlauf liegen, nach LFS verschieben.',
        commands: [
          {
            command: 'git lfs migrate import --include="*.zip" --everything',
            description: 'Den Verlauf mit LFS-Zeigern neu schreiben',
          },
        ],
        note: 'Vorsicht: Die Migration schreibt jeden Commit neu; danach müssen alle neu klonen.',
      },
    ],
  },
  {
    id: 'troubleshooting',
    label: 'Probleme lösen',
    description: 'Konflikte lösen, verlorene Commits retten und häufige Fehler verstehen.',
    sections: [
      {
        id: 'trouble-conflicts',
        title: 'Merge-Konflikte lösen',
        summary:
          'Ein Konflikt heißt, dass beide Seiten dieselben Zeilen geändert haben; du entscheidest über das Ergebnis.',
        steps: [
          'Öffne den Konflikt-Editor über das Banner.',
          'Wähle für jeden Konflikt unsere, ihre oder beide Seiten, oder bearbeite das Ergebnis.',
          'Markiere die Datei als gelöst und setze die Operation fort.',
        ],
        commands: [
          {
            command: 'git diff --name-only --diff-filter=U',
            description: 'Dateien mit Konflikten auflisten',
          },
          { command: 'git merge --abort', description: 'Aufgeben und zurückkehren' },
        ],
      },
      {
        id: 'trouble-reflog',
        title: 'Verlorene Commits wiederherstellen',
        summary:
          'Das Reflog merkt sich jede Position von HEAD und den Branches, auch nach einem Reset oder gelöschten Branch.',
        steps: [
          'Öffne das Reflog über die Befehlspalette.',
          'Suche den Eintrag von vor dem Fehler.',
          'Lege an diesem Commit einen Branch an oder stelle ihn wieder her.',
        ],
        commands: [
          { command: 'git reflog', description: 'Wo HEAD überall war' },
          {
            command: 'git branch rescue <commit>',
            description: 'Einen verlorenen Commit auf einem Branch sichern',
          },
        ],
        note: 'Reflog-Einträge verfallen nach einiger Zeit (standardmäßig nach 90 Tagen).',
      },
      {
        id: 'trouble-undo-map',
        title: 'Restore, Reset und Revert unterscheiden',
        summary:
          'Restore ändert Dateien, Reset verschiebt einen Branch, Revert fügt einen Commit hinzu, der einen anderen umkehrt.',
        commands: [
          {
            command: 'git restore <file>',
            description: 'Dateien im Arbeitsverzeichnis oder Index',
          },
          { command: 'git reset <commit>', description: 'Den aktuellen Branch verschieben' },
          {
            command: 'git revert <commit>',
            description: 'Einen veröffentlichten Commit sicher umkehren',
          },
        ],
      },
      {
        id: 'trouble-errors',
        title: 'Häufige Fehlermeldungen',
        summary: 'Was häufige Meldungen bedeuten und was zu tun ist.',
        steps: [
          '„rejected (non-fast-forward)“: Das Remote hat neue Commits; zuerst pullen.',
          '„Your local changes would be overwritten“: zuerst committen oder stashen.',
          '„not fully merged“: Der Branch hat Commits, die kein anderer Branch enthält.',
          '„Authentication failed“: Token oder Passwort prüfen.',
        ],
      },
      {
        id: 'trouble-diagnose',
        title: 'Diagnose ohne weiteren Schaden',
        summary: 'Erst hinsehen, dann ändern, wenn etwas schiefgegangen ist.',
        steps: [
          'Lies den Status und die letzten Log-Einträge.',
          'Kopiere den Repository-Ordner vor riskanten Reparaturen.',
          'Bevorzuge Befehle, die Verlauf hinzufügen, vor solchen, die ihn entfernen.',
        ],
        commands: [
          { command: 'git status', description: 'Der aktuelle Zustand' },
          { command: 'git fsck', description: 'Die Objektdatenbank prüfen' },
        ],
        note: 'Vorsicht: Lösche nie den Ordner .git – er enthält den ganzen Verlauf.',
      },
    ],
  },
  {
    id: 'shortcuts',
    label: 'Tastenkürzel',
    description: 'Quarn schnell bedienen, ohne zur Maus zu greifen.',
    sections: [
      {
        id: 'shortcuts-main',
        title: 'Globale Steuerung',
        summary: 'Kürzel, die überall in Quarn funktionieren.',
        commands: [
          { command: 'Ctrl + /', description: 'Diese Hilfe öffnen' },
          {
            command: 'Ctrl + 1 … 4',
            description:
              'Zwischen Dashboard, Repositories, Pull Requests und Issues & Boards wechseln',
          },
          {
            command: 'Ctrl + `',
            description: 'Das Terminal in der Repository-Ansicht ein- oder ausblenden',
          },
          {
            command: 'Ctrl + A',
            description:
              'Alle Dateien der fokussierten Statusliste auswählen (Unstaged oder Staged)',
          },
          {
            command: 'Escape',
            description:
              'Das aktuelle Overlay oder den Dialog schließen – in der Statusliste die Auswahl aufheben',
          },
          { command: 'Tab / Shift + Tab', description: 'Zwischen Bedienelementen wechseln' },
          { command: 'Enter / Space', description: 'Das fokussierte Bedienelement auslösen' },
        ],
        note: 'Unter macOS kannst du meist Command statt Ctrl verwenden.',
      },
    ],
  },
  {
    id: 'workflows',
    label: 'Praxis-Workflows',
    description: 'Verlässliche Rezepte für häufige Aufgaben, von Feature-Arbeit bis Hotfix.',
    sections: [
      {
        id: 'workflow-feature',
        title: 'Feature-Branch von Anfang bis Ende',
        summary: 'Von einem aktuellen main bis zum gemergten Pull Request.',
        steps: [
          'Pulle main und lege einen Feature-Branch an.',
          'Committe in kleinen Schritten und pushe mit Upstream.',
          'Öffne einen Pull Request und arbeite das Review ein.',
          'Merge, dann lösche den Branch lokal und auf dem Remote.',
        ],
        commands: [
          { command: 'git switch -c feature/name', description: 'Den Branch beginnen' },
          { command: 'git push -u origin feature/name', description: 'Ihn veröffentlichen' },
        ],
      },
      {
        id: 'workflow-hotfix',
        title: 'Eine einzelne Korrektur einspielen',
        summary: 'Ein Release korrigieren, ohne unfertige Arbeit mitzunehmen.',
        steps: [
          'Lege einen Hotfix-Branch vom Release-Tag oder von main an.',
          'Committe nur die Korrektur und merge sie.',
          'Übertrage die Korrektur per Cherry-Pick in andere Branches, die sie brauchen.',
        ],
        commands: [
          { command: 'git switch -c hotfix/name v1.2.0', description: 'Vom Release abzweigen' },
          {
            command: 'git cherry-pick <commit>',
            description: 'Die Korrektur in einen anderen Branch holen',
          },
        ],
      },
      {
        id: 'workflow-clean-commit',
        title: 'Gemischte Änderungen in saubere Commits aufteilen',
        summary: 'Aus einem Haufen Änderungen mehrere Commits machen, die je eine Sache tun.',
        steps: [
          'Stage Dateien oder Zeilen der ersten Änderung und committe.',
          'Wiederhole das für die nächste Änderung.',
          'Oder lass die KI eine Aufteilung der gestagten Änderungen vorschlagen.',
        ],
        commands: [{ command: 'git add -p', description: 'Hunks einzeln auswählen' }],
      },
    ],
  },
  {
    id: 'reference',
    label: 'Referenz & Glossar',
    description: 'Eine kompakte Befehlsübersicht und die wichtigsten Git-Begriffe an einem Ort.',
    sections: [
      {
        id: 'reference-daily',
        title: 'Kurzreferenz für den Alltag',
        summary: 'Die Befehle, die du jeden Tag brauchst.',
        commands: [
          { command: 'git status', description: 'Was sich geändert hat' },
          { command: 'git add -A', description: 'Alles stagen' },
          { command: 'git commit -m "Message"', description: 'Committen' },
          { command: 'git pull', description: 'Die Commits des Remotes holen' },
          { command: 'git push', description: 'Deine Commits veröffentlichen' },
        ],
      },
      {
        id: 'reference-glossary',
        title: 'Git-Glossar',
        summary: 'Die wichtigsten Begriffe in je einem Satz.',
        steps: [
          'Commit: ein Schnappschuss des Projekts mit Autor, Nachricht und Eltern.',
          'Branch: ein verschiebbarer Name für eine Reihe von Commits.',
          'HEAD: der Commit oder Branch, auf dem du stehst.',
          'Index: der Staging-Bereich für den nächsten Commit.',
          'Remote: eine zweite Kopie, meist auf einem Server, mit der dein Repository Commits austauscht.',
          'Upstream: der Remote-Branch, dem ein lokaler Branch folgt.',
        ],
      },
      {
        id: 'reference-safety',
        title: 'Risikostufen von Git-Befehlen',
        summary:
          'Welche Befehle nur lesen, welche den Verlauf ändern und welche Arbeit verlieren können.',
        steps: [
          'Sicher: status, log, diff, fetch, show.',
          'Ändert den Verlauf: commit --amend, rebase, reset --soft.',
          'Kann Arbeit verlieren: reset --hard, clean -fd, push --force, restore auf ungestagten Dateien.',
        ],
        note: 'Vorsicht: Befehle, die Arbeit verlieren können, fragen in Quarn nicht ohne Grund nach.',
      },
    ],
  },
];
