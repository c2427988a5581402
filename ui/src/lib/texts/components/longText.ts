// Texts of LongText and CommentThread.
import { textTable } from '../table';

export const longTextText = textTable({
  showMore: { en: 'Show more', de: 'Mehr anzeigen' },
  shownOf: {
    en: '{shown} of {total} characters shown.',
    de: '{shown} von {total} Zeichen angezeigt.',
  },
  readComment: { en: 'Read the whole comment', de: 'Ganzen Kommentar lesen' },
  chosenComment: { en: 'Chosen comment', de: 'Gewählter Kommentar' },
  chooseComment: {
    en: 'Choose a comment above to read it whole.',
    de: 'Oben einen Kommentar wählen, um ihn ganz zu lesen.',
  },
});
